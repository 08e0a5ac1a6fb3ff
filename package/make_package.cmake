# Stages and packs the Octave package.  Run by the octave_package target:
#   cmake -DSOURCE_DIR=... -DFOLDERS=core,dir,... -DDESCRIPTION=... -DSTAGE_DIR=...
#         -DPACKAGE=name-version -DTARBALL=.../name-version.tar.gz -P make_package.cmake
# Every plug-in is a folder DIR of FOLDERS, with its gateway DIR/NAME_mex.cpp
# and its help DIR/NAME.m: the folders' sources and help files go to src/
# (src/Makefile builds the plug-ins and places their help beside them),
# Contents.m, made from the folders' help files (cmake/contents.cmake), to
# inst/; a folder of .m files alone (a build.cfg and no
# gateway) goes to inst/ as it is, its private/ folder with it.
set(top ${STAGE_DIR}/${PACKAGE})
file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${top}/src ${top}/inst)

file(COPY ${DESCRIPTION} ${SOURCE_DIR}/COPYING DESTINATION ${top})
file(COPY ${SOURCE_DIR}/package/Makefile DESTINATION ${top}/src)
string(REPLACE "," ";" folders "${FOLDERS}")
set(gateways "")
set(plugin_folders "")
set(m_folders "")
foreach(dir IN LISTS folders)
  file(GLOB gateway ${SOURCE_DIR}/${dir}/*_mex.cpp)
  if(NOT gateway AND EXISTS ${SOURCE_DIR}/${dir}/build.cfg)
    file(COPY ${SOURCE_DIR}/${dir}/ DESTINATION ${top}/inst FILES_MATCHING PATTERN "*.m")
    list(APPEND m_folders ${dir})
    continue()
  endif()
  if(gateway)
    list(APPEND plugin_folders ${dir})
  endif()
  file(COPY ${SOURCE_DIR}/${dir} DESTINATION ${top}/src
       FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp" PATTERN "*.map" PATTERN "*.m" PATTERN "build.cfg")
  list(APPEND gateways ${gateway})
endforeach()

set(names "")
foreach(gateway ${gateways})
  get_filename_component(file ${gateway} NAME)
  string(REGEX REPLACE "_mex\\.cpp$" "" name ${file})
  string(APPEND names " ${name}")
endforeach()
include(${SOURCE_DIR}/cmake/contents.cmake)
ising_write_contents(${top}/inst/Contents.m ${SOURCE_DIR} "${plugin_folders}" "${m_folders}")
file(WRITE ${top}/INDEX "isingmex >> Ising models\nPlug-ins\n${names}\n")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${TARBALL} ${PACKAGE}
                WORKING_DIRECTORY ${STAGE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packing ${TARBALL} failed")
endif()
