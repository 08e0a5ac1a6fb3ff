function outdir = build_plugins(outdir)
%BUILD_PLUGINS Compile the isingmex plug-ins with this host's own mex command.
%
%   BUILD_PLUGINS compiles vorlane, quessit, brimmow, isingexact and isingsample into the folder
%   build/mex of the source tree, copies their help files, Contents.m and
%   the M front end fitising (with its private folder) beside them and
%   prints where they went.  It can be run from any
%   working folder, in GNU Octave (through mkoctfile --mex) or in MATLAB
%   (through mex, with the C++ compiler chosen by mex -setup C++).
%
%   BUILD_PLUGINS(OUTDIR) puts them into OUTDIR instead, creating it.
%
%   OUTDIR = BUILD_PLUGINS(...) returns the absolute output folder.
%
%   Add the folder to the path to use the plug-ins:
%     addpath(build_plugins())
%
%   Every result depends on the order of its floating-point operations, so
%   the plug-ins are compiled as C++17 with optimisation on, with no
%   contraction into fused multiply-adds and without -march=native or
%   fast-math: a plug-in built here gives the same bits as one built by
%   the CMake build.
%
%   isingexact is linked with the host's BLAS (Octave: the BLAS_LIBS of
%   mkoctfile; MATLAB: -lmwblas).
%
%   See also VORLANE, QUESSIT, BRIMMOW, ISINGEXACT, ISINGSAMPLE.

root = fileparts(mfilename('fullpath'));

plugins = findPlugins(root);
% Plug-ins whose products run in the host's BLAS.
usesBlas = {'isingexact'};
% Plug-ins that also compile the code of other plug-ins' folders (whose
% kernels they run), without those folders' gateways.
usesFolders = struct('isingsample', {{'gibbs', 'exact'}});
contents = fullfile(root, 'core', 'Contents.m');
exportMap = fullfile(root, 'core', 'mex_exports.map');

if nargin < 1 || isempty(outdir)
  outdir = fullfile(root, 'build', 'mex');
end
if ~exist(outdir, 'dir')
  [ok, msg] = mkdir(outdir);
  if ~ok
    error('isingmex:build', 'build_plugins: cannot create %s: %s', outdir, msg);
  end
end
outdir = absoluteFolder(outdir);

isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
for i = 1:numel(plugins)
  name = plugins(i).name;
  sources = [sourcesIn(plugins(i).folder), sourcesIn(fullfile(root, 'core'))];
  includes = {['-I' plugins(i).folder], ['-I' fullfile(root, 'core')]};
  if isfield(usesFolders, name)
    for other = fullfile(root, usesFolders.(name))
      library = sourcesIn(other{1});
      sources = [sources, library(cellfun(@isempty, regexp(library, '_mex\.cpp$', 'once')))]; %#ok<AGROW>
      includes{end + 1} = ['-I' other{1}]; %#ok<AGROW>
    end
  end
  clear(name);  % a loaded module must not be overwritten under the host
  blas = any(strcmp(name, usesBlas));
  if isOctave
    buildWithOctave(name, sources, includes, outdir, exportMap, blas);
  else
    buildWithMatlab(name, sources, includes, outdir, blas);
  end
  % Its help NAME.m and any plain M functions of the folder go beside it.
  for mfile = dir(fullfile(plugins(i).folder, '*.m'))'
    copyHelp(fullfile(plugins(i).folder, mfile.name), outdir);
  end
end
copyHelp(contents, outdir);
copyFrontEnds(fullfile(root, 'fit'), outdir);

fprintf('isingmex: built %s into %s\n', strjoin({plugins.name}, ', '), outdir);
fprintf('Use them with: addpath(''%s'')\n', outdir);
if nargout == 0
  clear outdir
end
end

function plugins = findPlugins(root)
% A plug-in is its folder: the gateway FOLDER/NAME_mex.cpp, its help
% FOLDER/NAME.m (and any other M functions of the folder), and its sources
% FOLDER/*.cpp, compiled with core/*.cpp.
gateways = dir(fullfile(root, '*', '*_mex.cpp'));
plugins = struct('name', regexprep({gateways.name}, '_mex\.cpp$', ''), ...
                 'folder', {gateways.folder});
end

function files = sourcesIn(folder)
listing = dir(fullfile(folder, '*.cpp'));
files = fullfile(folder, {listing.name});
end

function buildWithOctave(name, sources, includes, outdir, exportMap, blas)
% mkoctfile reads its compiler flags from the environment: set them for
% this build only.  Its default -fopenmp is dropped: the plug-ins start their
% own threads, not OpenMP's.
flags = '-O2 -std=c++17 -ffp-contract=off -fvisibility=hidden -fvisibility-inlines-hidden';
extra = strtrim(strrep(mkoctfile('-p', 'XTRA_CXXFLAGS'), '-fopenmp', ''));
restore = {setFlag('CXXFLAGS', flags), setFlag('XTRA_CXXFLAGS', extra)}; %#ok<NASGU>
link = {};
if isunix() && ~ismac()
  % Octave opens modules with global symbols: bind each plug-in to its own
  % code and export mexFunction alone.
  link = {'-Wl,-Bsymbolic', ['-Wl,--version-script=' exportMap]};
end
if blas
  % The BLAS Octave itself is linked with, as mkoctfile names it.
  link = [link, strsplit(strtrim(mkoctfile('-p', 'BLAS_LIBS')))];
end
% The AVX2 kernels alone are compiled for AVX2 and FMA, on x86 only, into
% objects of their own; the plug-ins enter them only on processors that
% have both.  Elsewhere they compile to nothing.
objects = {};
avx2 = ~cellfun(@isempty, regexp(sources, '_avx2\.cpp$', 'once'));
if any(avx2) && ~isempty(regexp(computer(), '^(x86_64|i[3-6]86)', 'once'))
  objdir = tempname();
  mkdir(objdir);
  removeObjects = onCleanup(@() removeFolder(objdir)); %#ok<NASGU>
  setenv('CXXFLAGS', [flags ' -mavx2 -mfma']);
  for source = sources(avx2)
    [~, stem] = fileparts(source{1});
    objects{end + 1} = fullfile(objdir, [stem '.o']); %#ok<AGROW>
    [output, status] = mkoctfile('-c', includes{:}, source{1}, '-o', objects{end});
    if status ~= 0
      error('isingmex:build', 'build_plugins: compiling %s failed:\n%s', source{1}, output);
    end
  end
  setenv('CXXFLAGS', flags);
  sources = sources(~avx2);
end
target = fullfile(outdir, [name '.' mexext()]);
[output, status] = mkoctfile('--mex', includes{:}, sources{:}, objects{:}, link{:}, '-o', target);
if status ~= 0
  error('isingmex:build', 'build_plugins: compiling %s failed:\n%s', name, output);
end
fprintf('  %-8s %s\n', name, target);
end

function buildWithMatlab(name, sources, includes, outdir, blas)
% Untested: MATLAB is not available where this project is developed.  The
% flags follow the documented form VAR='$VAR more' of mex, which appends to
% the selected compiler's defaults.  -R2017b is the separate-complex API
% with 64-bit sizes, which the gateways' mxGetPr reads.
options = {'-R2017b', '-outdir', outdir, '-output', name};
compiler = mex.getCompilerConfigurations('C++', 'Selected');
if ispc() && ~isempty(strfind(compiler.ShortName, 'MSVC')) %#ok<STREMP>
  % MSVC: /fp:precise keeps the order of operations and, from Visual
  % Studio 2022 on, contracts nothing unless /fp:contract is given.
  options = [options, {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise', ...
                       'OPTIMFLAGS=/O2 /DNDEBUG'}];
else
  % gcc, MinGW or clang.
  options = [options, {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off -fvisibility=hidden', ...
                       'CXXOPTIMFLAGS=-O2 -DNDEBUG'}];
  if isunix() && ~ismac()
    % mex already exports mexFunction alone through its own version script.
    options = [options, {'LDFLAGS=$LDFLAGS -Wl,-Bsymbolic'}];
  end
end
if blas
  % MATLAB's own BLAS, whose integers are 64-bit.
  options = [options, {'-DISING_BLAS_ILP64', '-lmwblas'}];
end
mex(options{:}, includes{:}, sources{:});
fprintf('  %-8s %s\n', name, fullfile(outdir, [name '.' mexext()]));
end

function removeFolder(folder)
delete(fullfile(folder, '*.o'));
rmdir(folder);
end

function restore = setFlag(variable, value)
% Sets an environment variable and returns an object that puts its old
% value back when it is cleared.
old = getenv(variable);
setenv(variable, value);
restore = onCleanup(@() setenv(variable, old));
end

function copyHelp(file, outdir)
if ~strcmp(fileparts(file), outdir)
  [ok, msg] = copyfile(file, outdir, 'f');
  if ~ok
    error('isingmex:build', 'build_plugins: cannot copy %s: %s', file, msg);
  end
end
end

function copyFrontEnds(folder, outdir)
% The M front ends (fitising) and their private helpers, which call the
% plug-ins, go beside them in the same layout.
for mfile = dir(fullfile(folder, '*.m'))'
  copyHelp(fullfile(folder, mfile.name), outdir);
end
private = fullfile(outdir, 'private');
if ~exist(private, 'dir')
  mkdir(private);
end
for mfile = dir(fullfile(folder, 'private', '*.m'))'
  copyHelp(fullfile(folder, 'private', mfile.name), private);
end
end

function folder = absoluteFolder(folder)
here = pwd();
back = onCleanup(@() cd(here));
cd(folder);
folder = pwd();
end
