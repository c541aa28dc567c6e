# Installs the build into PREFIX, a prefix chosen at install time (not the configured
# one), then moves the installed tree to PREFIX-moved, so that only what finds its
# own place can work. Builds and runs the consumer project against the moved tree
# twice: through the CMake package, and with the compiler flags pkg-config gives.
set(root ${PREFIX}-moved)
file(REMOVE_RECURSE ${PREFIX} ${root} ${PREFIX}-consumer ${PREFIX}-pkgconfig)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
file(RENAME ${PREFIX} ${root})

run("consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_SRC} -B ${PREFIX}-consumer -DCMAKE_PREFIX_PATH=${root}
    -DCMAKE_CXX_COMPILER=${CXX})
run("consumer build" ${CMAKE_COMMAND} --build ${PREFIX}-consumer)
run("consumer run" ${PREFIX}-consumer/consumer)

set(pc ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${root}/${LIBDIR}/pkgconfig ${PKG_CONFIG})
execute_process(COMMAND ${pc} --cflags --libs vrkgeo RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${pc} --variable=libdir vrkgeo OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc OR NOT flags MATCHES "-I${root}/" OR NOT libdir MATCHES "^${root}/")
  message(FATAL_ERROR "pkg-config does not point into ${root}: '${flags}', libdir '${libdir}' ${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
file(MAKE_DIRECTORY ${PREFIX}-pkgconfig)
run("pkg-config consumer build" ${CXX} ${CONSUMER_SRC}/main.cpp ${flags} -Wl,-rpath,${libdir}
    -o ${PREFIX}-pkgconfig/consumer)
run("pkg-config consumer run" ${PREFIX}-pkgconfig/consumer)
