## names = plugin_names ()
## The names of every plug-in of the source tree, as a row cell: a plug-in
## is a folder holding its gateway NAME_mex.cpp.
function names = plugin_names ()
  gateways = dir (fullfile (source_root (), "*", "*_mex.cpp"));
  names = regexprep ({gateways.name}, '_mex\.cpp$', "");
endfunction
