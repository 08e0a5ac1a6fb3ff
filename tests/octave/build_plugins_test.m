## Tests of build_plugins, the build script users run inside Octave: run
## from another working folder into a relative output folder, it builds
## every plug-in with its help beside it and says where they went, and its
## plug-ins give the bits of the CMake build.

%!shared names, outdir, built, output, reference, fitted
%! names = plugin_names ();
%! reference = fixed_case_results ();
%! fitted = front_end_fit ();
%! root = source_root ();
%! work = tempname ();
%! mkdir (work);
%! here = pwd ();
%! addpath (root);
%! unwind_protect
%!   cd (work);
%!   output = evalc ("built = build_plugins ('plugins');");
%! unwind_protect_cleanup
%!   cd (here);
%!   rmpath (root);
%! end_unwind_protect
%! outdir = fullfile (work, "plugins");

%!test
%! assert (canonicalize_file_name (built), canonicalize_file_name (outdir));
%! assert (! isempty (strfind (output, ["into " built])));
%! for i = 1:numel (names)
%!   assert (isfile (fullfile (outdir, [names{i} "." mexext()])), names{i});
%!   assert (isfile (fullfile (outdir, [names{i} ".m"])), names{i});
%!   assert (! isempty (strfind (output, fullfile (built, [names{i} "." mexext()]))), names{i});
%! endfor
%! ## The index it makes from the help files is the CMake build's.
%! cmakeContents = fullfile (fileparts (which ("vorlane")), "Contents.m");
%! assert (fileread (fullfile (outdir, "Contents.m")), fileread (cmakeContents));

## Its plug-ins (and fitising) are the ones called once its folder comes
## first, and they give every result of the CMake build bit for bit.
%!test
%! addpath (outdir);
%! unwind_protect
%!   clear (names{:});
%!   assert (fileparts (which ("vorlane")), built);
%!   assert_fixed_results_match (reference);
%!   [fit, folder] = front_end_fit ();
%!   assert (folder, built);
%!   assert (same_bits (fit.W, fitted.W) && same_bits (fit.b, fitted.b));
%! unwind_protect_cleanup
%!   rmpath (outdir);
%!   clear (names{:});
%! end_unwind_protect

%!test
%! confirm_recursive_rmdir (false, "local");
%! rmdir (fileparts (outdir), "s");
