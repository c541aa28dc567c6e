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

# The GIS component, through the CMake package and pkg-config, on a raster of the tests.
if(CONSUMER_GIS_SRC)
  file(REMOVE_RECURSE ${PREFIX}-consumer-gis)
  run("GIS consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_GIS_SRC} -B ${PREFIX}-consumer-gis
      -DCMAKE_PREFIX_PATH=${root} -DCMAKE_CXX_COMPILER=${CXX})
  run("GIS consumer build" ${CMAKE_COMMAND} --build ${PREFIX}-consumer-gis)
  run("GIS consumer run" ${PREFIX}-consumer-gis/consumer_gis ${GIS_RASTER})
  execute_process(COMMAND ${pc} --cflags --libs vrkgeo-gis RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "pkg-config vrkgeo-gis failed: ${err}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run("pkg-config GIS consumer build" ${CXX} ${CONSUMER_GIS_SRC}/main.cpp ${flags} -Wl,-rpath,${libdir}
      -o ${PREFIX}-pkgconfig/consumer_gis)
  run("pkg-config GIS consumer run" ${PREFIX}-pkgconfig/consumer_gis ${GIS_RASTER})
endif()

# The Qt component, through the CMake package and pkg-config, on Qt's offscreen platform.
if(CONSUMER_QT_SRC)
  set(offscreen ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen)
  file(REMOVE_RECURSE ${PREFIX}-consumer-qt)
  run("Qt consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_QT_SRC} -B ${PREFIX}-consumer-qt
      -DCMAKE_PREFIX_PATH=${root} -DCMAKE_CXX_COMPILER=${CXX})
  run("Qt consumer build" ${CMAKE_COMMAND} --build ${PREFIX}-consumer-qt)
  run("Qt consumer run" ${offscreen} ${PREFIX}-consumer-qt/consumer_qt)
  execute_process(COMMAND ${pc} --cflags --libs vrkgeo-qt RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "pkg-config vrkgeo-qt failed: ${err}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run("pkg-config Qt consumer build" ${CXX} ${CONSUMER_QT_SRC}/main.cpp ${flags} -Wl,-rpath,${libdir}
      -o ${PREFIX}-pkgconfig/consumer_qt)
  run("pkg-config Qt consumer run" ${offscreen} ${PREFIX}-pkgconfig/consumer_qt)
endif()
