# cmake --install of the build in BUILD_DIR into a scratch prefix: the
# engine, the commented settings file, the manual page, the README and the
# licence land in their places, and the installed engine starts and quits.
# The prefix is removed afterwards.
if(NOT BUILD_DIR)
  message(FATAL_ERROR "BUILD_DIR is not set")
endif()

set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp "/tmp")
endif()
string(RANDOM LENGTH 10 suffix)
set(prefix "${tmp}/vendolino-install-${suffix}")
file(MAKE_DIRECTORY "${prefix}")

# cmake --install writes its manifest into the build folder: keep the one a
# real install left there.
set(manifest "${BUILD_DIR}/install_manifest.txt")
if(EXISTS "${manifest}")
  file(READ "${manifest}" kept_manifest)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(failures "")
if(NOT status EQUAL 0)
  string(APPEND failures "cmake --install failed (${status}): ${output}\n")
endif()

foreach(file bin/vendolino share/vendolino/vendolino.ini share/doc/vendolino/README.md
             share/doc/vendolino/LICENSE share/man/man6/vendolino.6)
  if(NOT EXISTS "${prefix}/${file}")
    string(APPEND failures "missing ${file}\n")
  endif()
endforeach()

if(EXISTS "${prefix}/share/vendolino/vendolino.ini")
  file(READ "${prefix}/share/vendolino/vendolino.ini" ini)
  if(NOT ini MATCHES "\n; [^\n]*\nHashSize=")
    string(APPEND failures "the installed vendolino.ini has no commented HashSize key\n")
  endif()
endif()

# The installed engine, run in the scratch folder, reaches its prompt and
# quits with status 0.
if(EXISTS "${prefix}/bin/vendolino")
  file(WRITE "${prefix}/quit.txt" "quit\n")
  execute_process(COMMAND "${prefix}/bin/vendolino" WORKING_DIRECTORY "${prefix}"
    INPUT_FILE "${prefix}/quit.txt" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
    TIMEOUT 60)
  if(NOT status EQUAL 0 OR NOT output MATCHES "enter 'console' for console mode")
    string(APPEND failures "the installed engine did not start and quit (${status}): ${output}\n")
  endif()
endif()

file(REMOVE_RECURSE "${prefix}")
if(DEFINED kept_manifest)
  file(WRITE "${manifest}" "${kept_manifest}")
else()
  file(REMOVE "${manifest}")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
