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
%   A plug-in whose folder's build.cfg says "links: blas" (isingexact) is
%   linked with the host's BLAS (Octave: the BLAS_LIBS of mkoctfile; MATLAB:
%   -lmwblas); one whose build.cfg says "uses: DIR" compiles DIR's sources
%   too.  The .m files of a folder with a build.cfg and no gateway go
%   beside the plug-ins as they are.
%
%   See also VORLANE, QUESSIT, BRIMMOW, ISINGEXACT, ISINGSAMPLE.

root = fileparts(mfilename('fullpath'));

plugins = findPlugins(root);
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
  used = cellfun(@(dir) fullfile(root, dir), folderConfig(plugins(i).folder, 'uses'), 'UniformOutput', false);
  folders = [{plugins(i).folder}, used, {fullfile(root, 'core')}];
  sources = sourcesIn(folders{1});
  for folder = folders(2:end)
    sources = [sources, hostFreeSourcesIn(folder{1})]; %#ok<AGROW>
  end
  includes = strcat('-I', folders);
  clear(name);  % a loaded module must not be overwritten under the host
  blas = any(strcmp(folderConfig(plugins(i).folder, 'links'), 'blas'));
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
for folder = mFolders(root)
  copyMFolder(folder{1}, outdir);
end
writeContents(root, {plugins.folder}, mFolders(root), outdir);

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

function files = hostFreeSourcesIn(folder)
% A used folder's sources, its own gateway left out.
files = sourcesIn(folder);
files = files(cellfun(@isempty, regexp(files, '_mex\.cpp$', 'once')));
end

function values = folderConfig(folder, key)
% The values of the line "key: values" of FOLDER/build.cfg (none without).
values = {};
config = fullfile(folder, 'build.cfg');
if exist(config, 'file')
  line = regexp(fileread(config), ['(?m)^' key ':([^\n]*)'], 'tokens', 'once');
  if ~isempty(line)
    values = strsplit(strtrim(line{1}));
    values = values(~cellfun(@isempty, values));
  end
end
end

function folders = mFolders(root)
% The folders of .m files alone: a build.cfg and no gateway.
folders = {};
for config = dir(fullfile(root, '*', 'build.cfg'))'
  if isempty(dir(fullfile(config.folder, '*_mex.cpp')))
    folders{end + 1} = config.folder; %#ok<AGROW>
  end
end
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

function copyMFolder(folder, outdir)
% A folder of .m files alone goes beside the plug-ins it calls, its
% private/ helpers in the same layout.
for mfile = dir(fullfile(folder, '*.m'))'
  copyHelp(fullfile(folder, mfile.name), outdir);
end
helpers = dir(fullfile(folder, 'private', '*.m'))';
if isempty(helpers)
  return
end
private = fullfile(outdir, 'private');
if ~exist(private, 'dir')
  mkdir(private);
end
for mfile = helpers
  copyHelp(fullfile(folder, 'private', mfile.name), private);
end
end

function writeContents(root, pluginFolders, mFolders, outdir)
% Contents.m from core/Contents.m.in and the H1 line of every .m file of
% the folders, as cmake/contents.cmake makes it for the other builds.
text = fileread(fullfile(root, 'core', 'Contents.m.in'));
text = strrep(text, '@PLUGINS@', contentsLines(unique(pluginFolders)));
text = strrep(text, '@FRONT_ENDS@', contentsLines(mFolders));
file = fopen(fullfile(outdir, 'Contents.m'), 'w');
if file < 0
  error('isingmex:build', 'build_plugins: cannot write %s', fullfile(outdir, 'Contents.m'));
end
fwrite(file, text);
fclose(file);
end

function lines = contentsLines(folders)
% "%   NAME - H1" for every .m file of the folders, in the order of their
% names.
lines = {};
for folder = sort(folders)
  listing = dir(fullfile(folder{1}, '*.m'));
  for name = sort({listing.name})
    h1 = regexp(fileread(fullfile(folder{1}, name{1})), '(?m)^%[^\r\n]*', 'match', 'once');
    h1 = regexprep(h1, '^%[A-Za-z0-9_]+ +', '');
    lines{end + 1} = sprintf('%%   %s - %s', regexprep(name{1}, '\.m$', ''), h1); %#ok<AGROW>
  end
end
lines = strjoin(lines, sprintf('\n'));
end

function folder = absoluteFolder(folder)
here = pwd();
back = onCleanup(@() cd(here));
cd(folder);
folder = pwd();
end
