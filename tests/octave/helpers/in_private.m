## varargout = in_private (f, varargin)
## f (varargin{:}) run inside fitising's private folder, where the fit's
## own functions (its objectives, minimisers and curvatures) are found.
function varargout = in_private (f, varargin)
  here = pwd ();
  cd (fullfile (fileparts (which ("fitising")), "private"));
  unwind_protect
    [varargout{1:nargout}] = f (varargin{:});
  unwind_protect_cleanup
    cd (here);
  end_unwind_protect
endfunction
