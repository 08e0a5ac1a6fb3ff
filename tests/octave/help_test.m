## Tests of the help files beside the plug-ins: the compiled plug-in is what
## runs although NAME.m sits in the same folder, help and lookfor show the
## text of NAME.m, and NAME.m without its plug-in fails with a clear message.

%!shared names, h1, forms
%! ## Every plug-in of the folder the build made, and what the help of each
%! ## named here must show beyond its H1 line, Example and See also.
%! folder = fileparts (which ("vorlane"));
%! names = regexprep ({dir(fullfile (folder, ["*." mexext()])).name}, ['\.' mexext() '$'], "");
%! h1 = struct ("vorlane", "Exact log Z, state probabilities and derivatives of an Ising model.",
%!              "quessit", "Importance-sampling estimates of the derivatives of log Z (Ising model).",
%!              "brimmow", "Gibbs-sampling estimates of the derivatives of log Z (Ising model).",
%!              "isingexact", "Exact log Z and derivatives of a large Ising model by matrix products.",
%!              "isingsample", "States drawn from an Ising model, exactly or by Gibbs chains.");
%! forms = struct ("vorlane", {{"logZ = VORLANE(W, b)", "[logZ, table] = VORLANE(W, b)", "[logZ, DW, Db] = VORLANE(W, b)"}},
%!                 "quessit", {{"[DW, Db] = QUESSIT(W, b, nsamples, P1)", "Setting seed inside MEX"}},
%!                 "brimmow", {{"[DW, Db] = BRIMMOW(W, b, nsamples, P1, nsweeps)", "Setting seed inside MEX"}},
%!                 "isingexact", {{"logZ = ISINGEXACT(W, b)", "[logZ, DW, Db] = ISINGEXACT(W, b)", ...
%!                                 "part = ISINGEXACT(W, b, 'Slice', [k m])", "SLURM_ARRAY_TASK_ID", "parfor", ...
%!                                 "ISINGEXACT_MERGE"}},
%!                 "isingsample", {{"S = ISINGSAMPLE(W, b, nsamples)", "S = ISINGSAMPLE(W, b, nsamples, Name, Value, ...)", ...
%!                                  "'Method'", "'Sweeps'", "'Start'", "'P1'", "'Seed'", "'Class'", "Setting seed inside MEX"}});
%! assert (all (ismember (fieldnames (h1), names)));

%!test
%! for i = 1:numel (names)
%!   [folder, ~, ext] = fileparts (which (names{i}));
%!   assert (ext, ["." mexext()]);
%!   assert (isfile (fullfile (folder, [names{i} ".m"])), names{i});
%! endfor

## help: the H1 line first, then every call form, the examples and See also.
%!test
%! for i = 1:numel (names)
%!   text = help (names{i});
%!   line = strtrim (strsplit (text, "\n"){1});
%!   assert (strncmp (line, [upper(names{i}) " "], numel (names{i}) + 1), names{i});
%!   expected = {"Example", "See also"};
%!   if (isfield (h1, names{i}))
%!     assert (line, [upper(names{i}) " " h1.(names{i})]);
%!     expected = [forms.(names{i}), expected];
%!   endif
%!   for f = expected
%!     assert (! isempty (strfind (text, f{1})), [names{i} ": " f{1}]);
%!   endfor
%! endfor

%!test
%! for i = 1:numel (names)
%!   line = strtrim (strsplit (help (names{i}), "\n"){1});
%!   [found, lines] = lookfor (line(numel (names{i}) + 2:end-1));
%!   assert (any (strcmp (found, names{i})), names{i});
%! endfor

%!test
%! text = fileread (fullfile (fileparts (which ("vorlane")), "Contents.m"));
%! for i = 1:numel (names)
%!   assert (! isempty (regexp (text, ["\n%   " names{i} " - "], "once")), names{i});
%! endfor

## Alone in a folder that comes first on the path, the help file runs and
## says what is missing.
%!test
%! folder = tempname ();
%! mkdir (folder);
%! for i = 1:numel (names)
%!   copyfile (fullfile (fileparts (which (names{i})), [names{i} ".m"]), folder);
%! endfor
%! addpath (folder);
%! unwind_protect
%!   clear (names{:});
%!   for i = 1:numel (names)
%!     fail (sprintf ("%s (1, 1)", names{i}),
%!           sprintf ("%s: the compiled plug-in %s.%s was not found beside", names{i}, names{i}, mexext ()));
%!   endfor
%! unwind_protect_cleanup
%!   rmpath (folder);
%!   clear (names{:});
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect

## The merge of slices is plain M beside the plug-in, with its own help.
%!test
%! text = help ("isingexact_merge");
%! assert (strtrim (strsplit (text, "\n"){1}), "ISINGEXACT_MERGE Merge the slices of an isingexact computation.");
%! assert (fileparts (which ("isingexact_merge")), fileparts (which ("isingexact")));

## fitising is an M front end beside the plug-ins, with its private
## helpers, listed in Contents.m and found by lookfor.
%!test
%! text = help ("fitising");
%! assert (strtrim (strsplit (text, "\n"){1}), "FITISING Fit an Ising model to binary data by maximum likelihood.");
%! for f = {"fit = FITISING(X)", "fit = FITISING(stats, Name, Value, ...)", "F(W, b) =", "'auto'", "Example", "See also"}
%!   assert (! isempty (strfind (text, f{1})), f{1});
%! endfor
%! folder = fileparts (which ("fitising"));
%! assert (folder, fileparts (which ("vorlane")));
%! assert (isfile (fullfile (folder, "private", "fit_lbfgs.m")));
%! assert (any (strcmp (lookfor ("Fit an Ising model to binary data"), "fitising")));
%! assert (! isempty (regexp (fileread (fullfile (folder, "Contents.m")), "\n%   fitising - ", "once")));
