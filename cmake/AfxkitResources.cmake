# afxkit_add_resources(<target> <script.rc> [INCLUDE_DIRECTORIES <dir>...])
#
# Compiles a resource script with afxrc into a C++ source that registers the script's resources
# with the module <target> builds, and adds that source to <target>. The script is preprocessed
# with the target's include directories (and its dependencies'), the directories given here and
# the script's own directory; the build reruns afxrc when the script, anything it includes or
# any file it embeds changes. Call it once for each script of a target.
include_guard(GLOBAL)

# The policies of this file hold for the function wherever it is called from; CMP0116 has the
# dependency file's paths taken relative to the build as Ninja needs them.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20...3.28)

function(afxkit_add_resources target script)
  cmake_parse_arguments(PARSE_ARGV 2 AFXRC "" "" "INCLUDE_DIRECTORIES")
  if(AFXRC_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "afxkit_add_resources: unexpected arguments: ${AFXRC_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "afxkit_add_resources: ${target} is not a target")
  endif()
  set(imported TRUE)
  if(TARGET afxrc)
    get_target_property(imported afxrc IMPORTED)
  endif()
  if(NOT imported)
    set(tool afxrc)
  elseif(TARGET afxkit::afxrc)
    set(tool afxkit::afxrc)
  else()
    message(FATAL_ERROR "afxkit_add_resources: the resource compiler afxkit::afxrc is not known; "
                        "find_package(afxkit) first")
  endif()

  cmake_path(ABSOLUTE_PATH script BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
             NORMALIZE OUTPUT_VARIABLE source)
  cmake_path(GET source FILENAME name)
  # Two scripts of one name (in two folders) get sources of their own.
  string(MD5 key "${source}")
  string(SUBSTRING "${key}" 0 8 key)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/afxrc/${target}/${key}/${name}.cpp)

  set(includes)
  foreach(dir IN LISTS AFXRC_INCLUDE_DIRECTORIES)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND includes -I ${dir})
  endforeach()
  # The include directories the target's own sources are compiled with.
  set(dirs "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")

  set(preprocessor)
  if(CMAKE_CXX_COMPILER)
    set(preprocessor --preprocessor ${CMAKE_CXX_COMPILER})
  elseif(CMAKE_C_COMPILER)
    set(preprocessor --preprocessor ${CMAKE_C_COMPILER})
  endif()

  add_custom_command(
    OUTPUT ${output}
    COMMAND ${tool} ${preprocessor} ${includes} "$<$<BOOL:${dirs}>:-I$<JOIN:${dirs},;-I>>"
            --depfile ${output}.d -o ${output} ${source}
    MAIN_DEPENDENCY ${source}
    DEPENDS $<TARGET_FILE:${tool}>
    DEPFILE ${output}.d
    COMMENT "Compiling resource script ${script}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

cmake_policy(POP)
