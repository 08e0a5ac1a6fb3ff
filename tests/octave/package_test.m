## Tests of the Octave package: pkg install of the tarball, offline, into a
## temporary prefix with temporary package lists (the user's and the
## system's stay untouched, also when run as root), then
## pkg load: every plug-in answers with the bits of the CMake build, with
## its help beside it, and pkg uninstall removes it all.

%!shared names, reference, prefix, tarball, installed, fitted, contents
%! names = plugin_names ();
%! reference = fixed_case_results ();
%! fitted = front_end_fit ();
%! contents = fileread (fullfile (fileparts (which ("vorlane")), "Contents.m"));
%! tarball = glob (fullfile (fileparts (which ("vorlane")), "..", "isingmex-*.tar.gz"));
%! assert (numel (tarball), 1);
%! tarball = tarball{1};
%! prefix = tempname ();
%! mkdir (prefix);
%! pkg ("prefix", fullfile (prefix, "share"), fullfile (prefix, "lib"));
%! pkg ("local_list", fullfile (prefix, "octave_packages"));
%! pkg ("global_list", fullfile (prefix, "global_octave_packages"));
%! evalc ("pkg ('install', '-local', '-nodeps', tarball)");
%! installed = pkg ("list", "isingmex");

%!test
%! assert (numel (installed), 1);
%! [~, stem] = fileparts (tarball);
%! assert (["isingmex-" installed{1}.version ".tar"], stem);
%! assert (strncmp (installed{1}.dir, prefix, numel (prefix)));

%!test
%! pkg ("load", "isingmex");
%! unwind_protect
%!   clear (names{:});
%!   for i = 1:numel (names)
%!     [folder, ~, ext] = fileparts (which (names{i}));
%!     assert (strncmp (folder, prefix, numel (prefix)), names{i});
%!     assert (ext, ["." mexext()]);
%!     text = help (names{i});
%!     assert (strncmp (strtrim (text), [upper(names{i}) " "], numel (names{i}) + 1), names{i});
%!   endfor
%!   assert_fixed_results_match (reference);
%!   [fit, folder] = front_end_fit ();
%!   assert (strncmp (folder, prefix, numel (prefix)));
%!   ## Its index, made from the help files when it was packed, is the
%!   ## CMake build's.
%!   assert (fileread (fullfile (folder, "Contents.m")), contents);
%!   assert (same_bits (fit.W, fitted.W) && same_bits (fit.b, fitted.b));
%! unwind_protect_cleanup
%!   pkg ("unload", "isingmex");
%!   clear fitising
%!   clear (names{:});
%! end_unwind_protect

%!test
%! evalc ("pkg ('uninstall', '-local', 'isingmex')");
%! assert (isempty (pkg ("list", "isingmex")));
%! assert (! isfolder (installed{1}.dir));
%! confirm_recursive_rmdir (false, "local");
%! rmdir (prefix, "s");
