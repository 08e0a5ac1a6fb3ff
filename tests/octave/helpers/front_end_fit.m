## [fit, folder] = front_end_fit ()
## A small fixed fit by the fitising first on the path (its private helpers
## and the plug-ins beside it), and the folder it came from: every build
## carries the front end, so every build gives this fit's bits.
function [fit, folder] = front_end_fit ()
  X = [1 1 -1 -1; 1 -1 1 -1; -1 -1 1 1; 1 1 1 -1; -1 1 -1 1; 1 1 1 1; -1 -1 -1 1];
  clear fitising
  fit = fitising (X, "Method", "exact", "L2", 0.1);
  folder = fileparts (which ("fitising"));
  assert (isfolder (fullfile (folder, "private")));
endfunction
