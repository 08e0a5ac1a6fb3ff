# Contents.m, the index of the plug-ins' folder, made from what is in the
# folders: core/Contents.m.in with one line "%   NAME - H1" for every .m
# file of the plug-in folders (@PLUGINS@) and of the folders of .m files
# alone (@FRONT_ENDS@), H1 the text of the file's first comment line after
# its upper-case name.  The CMake build and the package use it;
# build_plugins.m makes the same lines (its test holds the two equal).
#   ising_write_contents(FILE SOURCE_DIR "PLUGIN_FOLDERS" "M_FOLDERS")

function(ising_contents_lines out source_dir folders)
  set(lines "")
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  foreach(dir IN LISTS folders)
    file(GLOB mfiles ${source_dir}/${dir}/*.m)
    list(SORT mfiles)
    foreach(mfile IN LISTS mfiles)
      get_filename_component(name ${mfile} NAME_WE)
      file(STRINGS ${mfile} comments REGEX "^%")
      list(GET comments 0 h1)
      string(REGEX REPLACE "^%[A-Za-z0-9_]+ +" "" h1 "${h1}")
      string(APPEND lines "%   ${name} - ${h1}\n")
    endforeach()
  endforeach()
  string(REGEX REPLACE "\n$" "" lines "${lines}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(ising_write_contents file source_dir plugin_folders m_folders)
  ising_contents_lines(PLUGINS ${source_dir} "${plugin_folders}")
  ising_contents_lines(FRONT_ENDS ${source_dir} "${m_folders}")
  configure_file(${source_dir}/core/Contents.m.in ${file} @ONLY)
endfunction()
