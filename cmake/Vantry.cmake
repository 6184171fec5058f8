# Build helpers shared by every area of the framework.

set(VANTRY_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wunused -Wnull-dereference -Wdouble-promotion -Wformat=2
  -Wimplicit-fallthrough -Wmisleading-indentation)
# Checks only GCC has. Clang's -Wdouble-promotion also flags every exact float-to-double
# conversion (assignments, arguments, returns), where GCC's flags promotions in arithmetic.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VANTRY_WARNINGS -Wduplicated-cond -Wlogical-op)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND VANTRY_WARNINGS -Wno-double-promotion)
endif()
# Under ThreadSanitizer's instrumentation -Wnull-dereference misfires inside libstdc++
# containers and stream iterators; the other builds keep it.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
  list(REMOVE_ITEM VANTRY_WARNINGS -Wnull-dereference)
endif()

add_library(vantry_options INTERFACE)
# -fno-gnu-unique: statics of inline functions stay local to each loaded module, so a
# module keeps its own copy of the framework and can be unloaded.
target_compile_options(vantry_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${VANTRY_WARNINGS}> $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fno-gnu-unique>)
# Optimising, GCC 12 reports overflows, bounds, overlaps and null dereferences inside libstdc++'s
# strings and stream iterators inlined into test code (scripts/test's product build), none real.
target_compile_options(vantry_options INTERFACE
  "$<$<AND:$<BOOL:$<TARGET_PROPERTY:VANTRY_TEST_SOURCES>>,$<COMPILE_LANG_AND_ID:CXX,GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-stringop-overflow;-Wno-array-bounds;-Wno-restrict;-Wno-null-dereference>")
target_include_directories(vantry_options INTERFACE
  ${PROJECT_SOURCE_DIR}/Source/Common
  ${PROJECT_SOURCE_DIR}/Source/Platform
  ${PROJECT_SOURCE_DIR}/Source/Platform/Darwin
  ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(vantry_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
if(VANTRY_SANITIZE)
  # Test programs' own sources (targets with VANTRY_TEST_SOURCES) are checked by
  # AddressSanitizer alone: the undefined-behaviour checks belong to the code under test, built
  # into the framework's objects, and in the tests' assertion-heavy code they cost a third of
  # the compile time.
  set(ub "$<NOT:$<BOOL:$<TARGET_PROPERTY:VANTRY_TEST_SOURCES>>>")
  target_compile_options(vantry_options INTERFACE
    -fsanitize=address -fno-omit-frame-pointer
    $<${ub}:-fsanitize=undefined> $<${ub}:-fno-sanitize-recover=undefined>
    # AngelScript's string add-on calls libstdc++'s string functions (operator+, compare, ...)
    # directly on script strings, which sit 4-byte aligned on the script stack: Clang builds
    # those functions without the alignment check, wherever they are instantiated.
    $<$<AND:${ub},$<CXX_COMPILER_ID:Clang>>:-fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/sanitizer-ignorelist.txt>
    # Clang's check of calls through a function pointer of another type: the component entries
    # are called through the platform's generic entry type, as the platform defines them.
    $<$<AND:${ub},$<CXX_COMPILER_ID:Clang>>:-fno-sanitize=function>
    # The checks' own temporaries (GCC's "iftmp") are reported as maybe uninitialised.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  target_link_options(vantry_options INTERFACE -fsanitize=address,undefined)
endif()

# Clang tells sanitized code apart by __has_feature alone; the sources test GCC's macros.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(VANTRY_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
    target_compile_definitions(vantry_options INTERFACE __SANITIZE_ADDRESS__=1)
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    target_compile_definitions(vantry_options INTERFACE __SANITIZE_THREAD__=1)
  endif()
endif()

set(VANTRY_AREAS "" CACHE INTERNAL "")

# Test programs compile their sources in batches (one translation unit per batch) over a
# precompiled GoogleTest header: most of a test source's cost is the headers it shares with
# its neighbours. Names at namespace scope of one test source, anonymous namespaces included,
# are therefore seen by the sources after it in its batch: give helpers distinct names, or
# share them through a header.
option(VANTRY_UNITY_BUILD "Compile the sources of each test program in batches" ON)
set(VANTRY_UNITY_BATCH 8 CACHE STRING "Sources per batch")
option(VANTRY_UNITY_FRAMEWORK "Compile the sources of each framework area in batches too" ON)
set(VANTRY_TEST_SHARDS 2 CACHE STRING "Processes a test program runs as, unless its area sets TEST_SHARDS")

# One static library per area; an area without sources is an interface library.
function(_vantry_add_lib name dir glob)
  set(kind STATIC)
  if(ARGC GREATER 3)
    set(kind ${ARGV3})
  endif()
  file(${glob} srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c ${PROJECT_SOURCE_DIR}/${dir}/*.S)
  # Programs of the platform (Tools/<name>/) are executables of their own.
  list(FILTER srcs EXCLUDE REGEX "/Source/Platform/Tools/")
  set(target Vantry${name})
  # ANTLR 3 grammars (X.g, a combined grammar named X) are turned into XLexer.c and
  # XParser.c at build time and compiled into the area's library.
  file(GLOB grammars CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.g)
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/${name})
  foreach(g ${grammars})
    find_program(ANTLR3 antlr3 REQUIRED)
    get_filename_component(gn ${g} NAME_WE)
    set(outs ${gen_dir}/${gn}Lexer.c ${gen_dir}/${gn}Parser.c ${gen_dir}/${gn}Lexer.h ${gen_dir}/${gn}Parser.h)
    add_custom_command(OUTPUT ${outs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${gen_dir}
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/RunAntlr3.sh ${ANTLR3} -fo ${gen_dir} ${g}
      DEPENDS ${g} COMMENT "Generating the ${gn} lexer and parser" VERBATIM)
    list(APPEND srcs ${gen_dir}/${gn}Lexer.c ${gen_dir}/${gn}Parser.c)
    set_source_files_properties(${gen_dir}/${gn}Lexer.c ${gen_dir}/${gn}Parser.c PROPERTIES
      COMPILE_OPTIONS "-w" GENERATED TRUE)
  endforeach()
  if(srcs)
    add_library(${target} ${kind} ${srcs})
    target_link_libraries(${target} PUBLIC vantry_options)
    if(kind STREQUAL "STATIC" AND VANTRY_UNITY_FRAMEWORK)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VANTRY_UNITY_BATCH})
      # A source built for another instruction set (#pragma GCC target, [[gnu::target]]) is
      # compiled on its own: in a batch, a header it includes inside its target region may
      # already have been read by an earlier source (#pragma once), and the code would then be
      # built for the wrong target.
      foreach(src ${srcs})
        if(NOT EXISTS ${src})
          continue() # generated
        endif()
        file(STRINGS ${src} targeted REGEX "pragma GCC target|gnu::target|__attribute__\\(\\(target")
        if(targeted)
          set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
    if(grammars)
      target_include_directories(${target} PUBLIC ${gen_dir})
      target_link_libraries(${target} PUBLIC antlr3c)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE vantry_options)
  endif()
  set(VANTRY_AREAS ${VANTRY_AREAS} ${target} CACHE INTERNAL "")
endfunction()

# The platform stand-ins are one shared library, as the system frameworks are: every
# module loaded into a process (the plug-in, hosted plug-ins, the host) shares one
# object runtime and one set of class tables.
function(vantry_add_platform)
  _vantry_add_lib(Platform Source/Platform GLOB_RECURSE SHARED)
  # The platform's command-line tools, one program per folder, placed beside the
  # programs that run them.
  file(GLOB tools LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/Source/Platform/Tools/*)
  set(VANTRY_TOOLS "" CACHE INTERNAL "")
  foreach(d ${tools})
    if(IS_DIRECTORY ${d})
      get_filename_component(n ${d} NAME)
      file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS ${d}/*.cpp)
      add_executable(${n} ${tsrcs})
      target_link_libraries(${n} PRIVATE vantry_options)
      set_target_properties(${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
      set(VANTRY_TOOLS ${VANTRY_TOOLS} ${n} CACHE INTERNAL "")
      # Tests run the tools of a sanitizer build: they share the test programs' defaults.
      if(VANTRY_SANITIZE)
        target_sources(${n} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Support/SanitizerDefaults.cpp)
      endif()
      # Tools/<name>/<name>.cmake adds what one tool alone needs (the platform library,
      # libraries of its own); it sees the target as TOOL_TARGET.
      if(EXISTS ${d}/${n}.cmake)
        set(TOOL_TARGET ${n})
        include(${d}/${n}.cmake)
      endif()
    endif()
  endforeach()
endfunction()

# Every folder under the given roots that holds sources or headers is an area; its
# library is named after its path (Audio/DSP -> VantryAudioDSP) and takes only the
# files of that folder, sub-folders being areas of their own.
function(vantry_add_areas)
  foreach(root ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
      ${PROJECT_SOURCE_DIR}/${root}/*.cpp ${PROJECT_SOURCE_DIR}/${root}/*.h)
    set(dirs "")
    foreach(f ${files})
      get_filename_component(d ${f} DIRECTORY)
      list(APPEND dirs ${d})
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    list(SORT dirs)
    foreach(d ${dirs})
      # Source/Common/VantryExt/AUPlugin -> VantryExtAUPlugin
      string(REPLACE "Source/Common/VantryExt/" "Ext/" n ${d})
      string(REPLACE "Source/Common/Vantry/" "" n ${n})
      string(REPLACE "Source/Common/" "" n ${n})
      string(REPLACE "/" "" n ${n})
      _vantry_add_lib(${n} ${d} GLOB)
    endforeach()
  endforeach()
endfunction()

# Links every area into an executable or module, each archive taken whole so that
# classes registering themselves from static initialisers are kept.
function(vantry_link_all target)
  # Archives first, shared libraries (the platform) after them, so that symbols the
  # archives need from a shared library resolve.
  set(shared "")
  foreach(lib ${VANTRY_AREAS})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      list(APPEND shared ${lib})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${shared})
  target_link_libraries(${target} PRIVATE vantry_options)
endfunction()

# A loadable module (a plug-in, a hosted plug-in, a test module) with its own copy of
# every framework area: references inside it bind to its own definitions, never to
# those of the host or of another module.
function(vantry_add_module name)
  add_library(${name} MODULE ${ARGN})
  vantry_link_all(${name})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  # Clang links the sanitizers' runtime into executables only: a sanitized module leaves its
  # references to it for the program that loads it.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (VANTRY_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# The named scenes under Tests/Scenes/ (a library linked whole into every test program) and
# the snapshot tool that shows them (Tests/Scenes/Tool/), placed beside the test programs.
function(vantry_add_scenes)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Tests/Scenes/*.cpp)
  add_library(VantryTestScenes STATIC ${srcs})
  target_link_libraries(VantryTestScenes PUBLIC vantry_options VantryPlatform)
  target_include_directories(VantryTestScenes PUBLIC ${PROJECT_SOURCE_DIR}/Tests)
  # The product's About scene reads the bundle's About skin from the source tree.
  target_compile_definitions(VantryTestScenes PRIVATE
    VANTRY_BUNDLE_DATA_DIR="${PROJECT_SOURCE_DIR}/Bundle/Resources/Morlin Multi data")
  file(GLOB tool CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Tests/Scenes/Tool/*.cpp)
  add_executable(snapshot ${tool})
  target_link_libraries(snapshot PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,VantryTestScenes>")
  vantry_link_all(snapshot)
  # The tests' font set-up (Tests/Support/fonts.conf), so that it draws what the picture tests compare.
  target_compile_definitions(snapshot PRIVATE VANTRY_TESTS_DIR="${PROJECT_SOURCE_DIR}/Tests")
  set_target_properties(snapshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# One test program per folder under Tests/ (Scenes and Support excepted).
function(vantry_add_tests)
  vantry_add_scenes()
  # One precompiled GoogleTest header serves every test program. It is made by a program of its
  # own, compiled with the flags every test program has (position-independent executable code,
  # the areas' usage requirements, such as -pthread), so that the header is valid for each of them.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-pch/Main.cpp CONTENT "int main() { return 0; }\n")
  add_executable(VantryTestPCH ${CMAKE_BINARY_DIR}/test-pch/Main.cpp)
  target_link_libraries(VantryTestPCH PRIVATE ${VANTRY_AREAS} GTest::gtest GTest::gmock)
  target_compile_options(VantryTestPCH PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_precompile_headers(VantryTestPCH PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  set_target_properties(VantryTestPCH PROPERTIES VANTRY_TEST_SOURCES ON)
  file(GLOB dirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/Tests/*)
  foreach(d ${dirs})
    if(NOT IS_DIRECTORY ${d} OR d STREQUAL "${PROJECT_SOURCE_DIR}/Tests/Scenes"
       OR d STREQUAL "${PROJECT_SOURCE_DIR}/Tests/Support")
      continue()
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${d}/*.cpp)
    if(NOT srcs)
      continue()
    endif()
    get_filename_component(area ${d} NAME)
    set(t Test${area})
    # Sources under Tests/<Area>/Probe/ form a library of their own, linked whole, so a
    # test can prove that static registrations in an archive survive linking.
    file(GLOB_RECURSE probe CONFIGURE_DEPENDS ${d}/Probe/*.cpp)
    if(probe)
      list(REMOVE_ITEM srcs ${probe})
      add_library(${t}Probe STATIC ${probe})
      target_link_libraries(${t}Probe PUBLIC vantry_options)
    endif()
    # Sources under Tests/<Area>/Module/ are built twice into loadable modules
    # (Test<Area>ModuleA and ...B), each with its own copy of the framework, as two
    # plug-ins loaded into one host would be; the test finds them through
    # VANTRY_TEST_MODULE_A and VANTRY_TEST_MODULE_B.
    file(GLOB_RECURSE module CONFIGURE_DEPENDS ${d}/Module/*.cpp)
    if(module)
      list(REMOVE_ITEM srcs ${module})
    endif()
    # Sources under Tests/<Area>/Plugins/ are test plug-ins, built by the area's own
    # <Area>.cmake.
    file(GLOB_RECURSE plugins CONFIGURE_DEPENDS ${d}/Plugins/*.cpp)
    if(plugins)
      list(REMOVE_ITEM srcs ${plugins})
    endif()
    add_executable(${t} ${srcs})
    if(VANTRY_TOOLS)
      add_dependencies(${t} ${VANTRY_TOOLS})
    endif()
    if(module)
      foreach(m A B)
        vantry_add_module(${t}Module${m} ${module})
        # Test modules share the test programs' helpers, which use GoogleTest's assertions.
        target_link_libraries(${t}Module${m} PRIVATE GTest::gtest)
        add_dependencies(${t} ${t}Module${m})
        target_compile_definitions(${t} PRIVATE
          VANTRY_TEST_MODULE_${m}="$<TARGET_FILE:${t}Module${m}>")
      endforeach()
    endif()
    if(probe)
      target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${t}Probe>")
    endif()
    target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,VantryTestScenes>")
    vantry_link_all(${t})
    target_link_libraries(${t} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
    target_compile_definitions(${t} PRIVATE VANTRY_TESTS_DIR="${PROJECT_SOURCE_DIR}/Tests")
    target_precompile_headers(${t} REUSE_FROM VantryTestPCH)
    # In a batch every source but the first is an included file, for which GCC warns about
    # test classes deriving from fixtures in an anonymous namespace.
    target_compile_options(${t} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    set_target_properties(${t} PROPERTIES UNITY_BUILD ${VANTRY_UNITY_BUILD}
      UNITY_BUILD_BATCH_SIZE ${VANTRY_UNITY_BATCH} VANTRY_TEST_SOURCES ON)
    target_sources(${t} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Support/PrivateTestHome.cpp
      ${PROJECT_SOURCE_DIR}/Tests/Support/SanitizerDefaults.cpp)
    # Tests/<Area>/<Area>.cmake adds what one test program alone needs (libraries it checks
    # results with); it sees the target as TEST_TARGET, and may set TEST_SHARDS.
    set(TEST_SHARDS ${VANTRY_TEST_SHARDS})
    if(EXISTS ${d}/${area}.cmake)
      set(TEST_TARGET ${t})
      include(${d}/${area}.cmake)
    endif()
    # A program runs as TEST_SHARDS processes, each taking every TEST_SHARDS-th test: starting
    # a sanitized program costs more than most of its tests. Each process has a home folder of
    # its own, emptied before every test (Tests/Support/PrivateTestHome.cpp).
    math(EXPR last "${TEST_SHARDS} - 1")
    foreach(i RANGE ${last})
      math(EXPR n "${i} + 1")
      set(name "${t}.${n}of${TEST_SHARDS}")
      add_test(NAME ${name} COMMAND ${t})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "VANTRY_HOME=${CMAKE_BINARY_DIR}/test-home;VANTRY_TEST_PRIVATE_HOME=1;GTEST_TOTAL_SHARDS=${TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endforeach()
endfunction()

# One benchmark program per source file under Bench/.
function(vantry_add_benchmarks)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Bench/*.cpp)
  foreach(s ${srcs})
    get_filename_component(n ${s} NAME_WE)
    add_executable(Bench${n} ${s})
    vantry_link_all(Bench${n})
    target_link_libraries(Bench${n} PRIVATE benchmark::benchmark benchmark::benchmark_main)
    # Bench/<Name>.cmake adds what one benchmark alone needs (libraries it compares
    # against); it sees the target as BENCH_TARGET.
    get_filename_component(dir ${s} DIRECTORY)
    if(EXISTS ${dir}/${n}.cmake)
      set(BENCH_TARGET Bench${n})
      include(${dir}/${n}.cmake)
    endif()
  endforeach()
endfunction()
