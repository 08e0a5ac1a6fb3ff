## Tests of the help files beside the plug-ins: the compiled plug-in is what
## runs although NAME.m sits in the same folder, help and lookfor show the
## text of NAME.m, and NAME.m without its plug-in fails with a clear message.

%!shared names, h1, forms
%! names = {"vorlane", "quessit", "brimmow", "isingexact", "isingsample"};
%! h1 = {"Exact log Z, state probabilities and derivatives of an Ising model.",
%!       "Importance-sampling estimates of the derivatives of log Z (Ising model).",
%!       "Gibbs-sampling estimates of the derivatives of log Z (Ising model).",
%!       "Exact log Z and derivatives of a large Ising model by matrix products.",
%!       "States drawn from an Ising model, exactly or by Gibbs chains."};
%! forms = {{"logZ = VORLANE(W, b)", "[logZ, table] = VORLANE(W, b)", "[logZ, DW, Db] = VORLANE(W, b)"},
%!          {"[DW, Db] = QUESSIT(W, b, nsamples, P1)", "Setting seed inside MEX"},
%!          {"[DW, Db] = BRIMMOW(W, b, nsamples, P1, nsweeps)", "Setting seed inside MEX"},
%!          {"logZ = ISINGEXACT(W, b)", "[logZ, DW, Db] = ISINGEXACT(W, b)", "part = ISINGEXACT(W, b, 'Slice', [k m])", ...
%!           "SLURM_ARRAY_TASK_ID", "parfor", "ISINGEXACT_MERGE"},
%!          {"S = ISINGSAMPLE(W, b, nsamples)", "S = ISINGSAMPLE(W, b, nsamples, Name, Value, ...)", ...
%!           "'Method'", "'Sweeps'", "'Start'", "'P1'", "'Seed'", "'Class'", "Setting seed inside MEX"}};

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
%!   assert (strtrim (strsplit (text, "\n"){1}), [upper(names{i}) " " h1{i}]);
%!   for f = [forms{i}, {"Example", "See also"}]
%!     assert (! isempty (strfind (text, f{1})), [names{i} ": " f{1}]);
%!   endfor
%! endfor

%!test
%! for i = 1:numel (names)
%!   [found, lines] = lookfor (h1{i}(1:end-1));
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
%! for f = {"fit = FITISING(X)", "fit = FITISING(stats, Name, Value, ...)", "F(W, b) =", "'auto'", "n = 35", "Example", "See also"}
%!   assert (! isempty (strfind (text, f{1})), f{1});
%! endfor
%! folder = fileparts (which ("fitising"));
%! assert (folder, fileparts (which ("vorlane")));
%! assert (isfile (fullfile (folder, "private", "fit_lbfgs.m")));
%! assert (any (strcmp (lookfor ("Fit an Ising model to binary data"), "fitising")));
%! assert (! isempty (regexp (fileread (fullfile (folder, "Contents.m")), "\n%   fitising - ", "once")));
