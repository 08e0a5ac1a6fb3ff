function fit_warn(mnemonic, varargin)
% The warning of fit_messages' row MNEMONIC, its text formatted with the
% figures given.
[identifier, text] = fit_messages(mnemonic, varargin{:});
warning(identifier, '%s', text);
end
