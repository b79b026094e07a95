# Builds tests/tools/rebuild, then edits the header its script includes and the file it embeds:
# each edit must make the next build compile the script again.
#   cmake -DAFXRC=... -DAFX_SOURCE_ROOT=... -DWORK=... -P RebuildCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(COPY ${AFX_SOURCE_ROOT}/tests/tools/rebuild/ DESTINATION ${WORK}/src)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
endfunction()

function(expect_generated text)
  file(GLOB_RECURSE generated ${WORK}/build/afxrc/*.cpp)
  if(NOT generated)
    message(FATAL_ERROR "no generated source under ${WORK}/build/afxrc")
  endif()
  file(READ "${generated}" source)
  string(FIND "${source}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the generated source lacks ${text}:\n${source}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G Ninja -DAFXRC=${AFXRC}
    -DAFX_SOURCE_ROOT=${AFX_SOURCE_ROOT})
run(${CMAKE_COMMAND} --build ${WORK}/build)
expect_generated("\"first\"")
expect_generated("0x41,0x41,0x41,0x41,")

# The header the script includes.
file(WRITE ${WORK}/src/resource.h "#define TEXT_VALUE \"second\"\n")
run(${CMAKE_COMMAND} --build ${WORK}/build)
expect_generated("\"second\"")

# The file it embeds.
file(WRITE ${WORK}/src/data.bin "BBBB")
run(${CMAKE_COMMAND} --build ${WORK}/build)
expect_generated("0x42,0x42,0x42,0x42,")
