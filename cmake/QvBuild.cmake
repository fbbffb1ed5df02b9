# Compiler, linker and sanitizer settings shared by every target.

find_program(QV_CCACHE ccache)
# A launcher given on the command line (scripts/compile_times, say) takes ccache's place.
if(QV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # Sources compiled with a precompiled header are cached too (ccache's direct mode needs
    # these two sloppinesses for them).
    set(QV_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${QV_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${QV_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QV_CCACHE_LAUNCHER})
endif()

find_program(QV_LLD ld.lld)
if(QV_LLD)
    add_link_options(-fuse-ld=lld)
endif()

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Test CACHE STRING "Build type" FORCE)
endif()

# The test build: quick to compile, enough debug information for a backtrace.
set(CMAKE_CXX_FLAGS_TEST "-O1 -g1" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_TEST "-O1 -g1" CACHE STRING "" FORCE)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# wxWidgets compiles with 64-bit file offsets: so does every target, so that programs with and
# without wx can share one precompiled header.
add_compile_definitions(_FILE_OFFSET_BITS=64)
# GCC gives inline variables (interface ids, say) "unique" symbols, which make a plug-in that
# holds one impossible to unload.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fno-gnu-unique)
endif()

if(QV_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT QV_FUZZ)
    set(QV_SAN_FLAGS -fsanitize=address,undefined,float-cast-overflow
        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${QV_SAN_FLAGS})
    add_link_options(${QV_SAN_FLAGS})
endif()

if(QV_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g -O1)
    add_link_options(-fsanitize=address,undefined)
endif()

# Test sources shared by several test programs compile once, into a small library each
# (qv_share_test_sources, below): runs before the unity batches are formed.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qv_share_test_sources)

# Unity builds (on unless -DQV_UNITY=OFF): a target's sources are compiled in batches, so the
# headers they share are read once a batch. A batch joins its files' anonymous namespaces and
# file-scope macros; scripts/unity_batches.py forms the batches so that these never meet.
option(QV_UNITY "Compile each target's sources in batches" ON)
set(QV_UNITY_BATCH_SIZE 12 CACHE STRING "Sources in one unity batch")

# Lists "<target> <source>" for every source of every target that compiles in batches.
function(qv_unity_list dir out)
    set(lines "${${out}}")
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        foreach(src ${sources})
            if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.(cpp|c)$")
                continue()
            endif()
            if(NOT IS_ABSOLUTE ${src})
                set(src ${source_dir}/${src})
            endif()
            string(APPEND lines "${target} ${src}\n")
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        qv_unity_list(${sub} lines)
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()
# Runs once every folder has declared its targets: each target compiles the batches the script
# names, the rest of its sources alone.
function(qv_unity_batches)
    set(lines "")
    qv_unity_list(${PROJECT_SOURCE_DIR} lines)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/scripts/unity_batches.py)
    set(listing ${CMAKE_BINARY_DIR}/unity_sources.txt)
    file(WRITE ${listing} "${lines}")
    execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/unity_batches.py
        ${listing} ${QV_UNITY_BATCH_SIZE} OUTPUT_VARIABLE batches RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "scripts/unity_batches.py failed")
    endif()
    string(REPLACE "\n" ";" batches "${batches}")
    set(batched "")
    foreach(line ${batches})
        string(REPLACE " " ";" entry "${line}")
        list(GET entry 0 target)
        list(GET entry 1 src)
        list(GET entry 2 group)
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
        if(NOT target IN_LIST batched)
            list(APPEND batched ${target})
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
        endif()
    endforeach()
endfunction()
if(QV_UNITY)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qv_unity_batches)
    # A test's fixture in an anonymous namespace is a base of its tests; in a batch GCC warns of it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
endif()

# qv_add_library(name DIRS dir...): a library target built from every source of the given folders.
# Sources are globbed so that work in separate folders never edits a shared list.
function(qv_glob_sources out)
    set(result)
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# The entry of every test program, compiled once.
function(qv_test_main)
    if(TARGET qv_test_main)
        return()
    endif()
    add_library(qv_test_main OBJECT ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp)
    target_compile_definitions(qv_test_main PRIVATE QV_PROGRAM_FOLDER="${QV_BIN_DIR}")
    target_include_directories(qv_test_main PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(qv_test_main PRIVATE qv_platform GTest::gtest)
    qv_test_sanitizers(qv_test_main)
endfunction()

# Each test program runs through scripts/lsan_retry (one more run when only the leak checker
# crashed).
set(QV_TEST_RUNNER ${PROJECT_SOURCE_DIR}/scripts/lsan_retry)

# qv_add_test(name DIRS dir... LIBS lib...): one GoogleTest executable, registered as one ctest.
# GoogleTest and the common standard headers are precompiled for it (a window test adds
# platform/ui/WxPch.h to the same header).
function(qv_add_test name)
    cmake_parse_arguments(T "" "" "DIRS;LIBS" ${ARGN})
    qv_glob_sources(srcs ${T_DIRS})
    qv_test_main()
    add_executable(${name} ${srcs} $<TARGET_OBJECTS:qv_test_main>)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/TestPch.h)
    # Test programs live beside the program folder, not in it.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_TESTS_BIN_DIR})
    target_compile_definitions(${name} PRIVATE QV_PROGRAM_FOLDER="${QV_BIN_DIR}")
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} qv_testcommon GTest::gtest GTest::gmock Threads::Threads)
    add_dependencies(${name} qv_resources)
    # One compiled header serves the test programs alike in flags: all compile with -pthread;
    # those linking a window library compile with wxWidgets' definitions.
    target_compile_options(${name} PRIVATE -pthread)
    qv_test_sanitizers(${name})
    set(kind plain)
    if(T_LIBS MATCHES "_ui(;|$)")
        set(kind windows)
    endif()
    set_target_properties(${name} PROPERTIES QV_PCH_KIND ${kind})
    set_property(GLOBAL APPEND PROPERTY QV_TEST_PROGRAMS ${name})
    add_test(NAME ${name} COMMAND ${QV_TEST_RUNNER} $<TARGET_FILE:${name}> WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;G_SLICE=always-malloc;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# qv_own_display(test...): the test programs start a virtual display of their own (see
# tests/common/test_main.cpp) instead of sharing the one of `make test`.
function(qv_own_display)
    foreach(test ${ARGN})
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT QV_OWN_DISPLAY=1)
    endforeach()
endfunction()

# Test code compiles with AddressSanitizer but without UndefinedBehaviorSanitizer, which costs
# most of the compile time of its template-heavy sources; the libraries keep both. In the test
# build it is not optimised either (a third less compile time; the code it tests is).
function(qv_test_sanitizers target)
    if(QV_SAN_FLAGS)
        target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
    endif()
    target_compile_options(${target} PRIVATE $<$<CONFIG:Test>:-O0>)
endfunction()

# qv_test_source_library(name SOURCES src... LIBS lib...): a test source that several test
# programs use, compiled once. A program listing one of these sources links the library instead.
function(qv_test_source_library name)
    cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PUBLIC ${L_LIBS} qv_testcommon GTest::gtest)
    target_compile_options(${name} PRIVATE -pthread)
    qv_test_sanitizers(${name})
    foreach(src ${L_SOURCES})
        get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        set_property(GLOBAL APPEND PROPERTY QV_SHARED_TEST_SOURCES "${src}=${name}")
    endforeach()
endfunction()

# Runs once every test is declared: each executable of tests/ that lists a shared test source
# drops it and links its library.
function(qv_share_test_sources)
    get_property(shared GLOBAL PROPERTY QV_SHARED_TEST_SOURCES)
    if(NOT shared)
        return()
    endif()
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "EXECUTABLE")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(kept "")
        set(libs "")
        foreach(src ${sources})
            set(path ${src})
            if(NOT src MATCHES "^\\$<")
                get_filename_component(path ${src} ABSOLUTE BASE_DIR ${source_dir})
            endif()
            set(library "")
            foreach(entry ${shared})
                if(entry MATCHES "^(.*)=([^=]*)$" AND CMAKE_MATCH_1 STREQUAL path)
                    set(library ${CMAKE_MATCH_2})
                endif()
            endforeach()
            if(library)
                list(APPEND libs ${library})
            else()
                list(APPEND kept ${src})
            endif()
        endforeach()
        if(libs)
            set_property(TARGET ${target} PROPERTY SOURCES ${kept})
            list(REMOVE_DUPLICATES libs)
            target_link_libraries(${target} PRIVATE ${libs})
        endif()
    endforeach()
endfunction()

# Test programs precompiling the same headers share one compiled header: the first program of
# each set of headers compiles it, the others reuse it. Runs once every test is declared.
function(qv_share_test_pch)
    get_property(programs GLOBAL PROPERTY QV_TEST_PROGRAMS)
    set(owners "")
    foreach(program ${programs})
        get_target_property(headers ${program} PRECOMPILE_HEADERS)
        get_target_property(kind ${program} QV_PCH_KIND)
        # A program precompiling the window headers compiles with wxWidgets' definitions, whatever
        # library brings them.
        if(headers MATCHES "platform/ui/WxPch.h")
            set(kind windows)
        endif()
        string(MD5 key "${kind} ${headers}")
        if(NOT DEFINED owner_${key})
            set(owner_${key} ${program})
        else()
            set_property(TARGET ${program} PROPERTY PRECOMPILE_HEADERS)
            set_property(TARGET ${program} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${owner_${key}})
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qv_share_test_pch)

# qv_find_wx(component...): find_package(wxWidgets 3.2 REQUIRED COMPONENTS ...) run once for each
# set of components (each look-up runs wx-config several times, which is most of a configure).
set(QV_WX_VARS FOUND INCLUDE_DIRS LIBRARIES LIBRARY_DIRS DEFINITIONS DEFINITIONS_DEBUG CXX_FLAGS USE_FILE)
macro(qv_find_wx)
    string(REPLACE ";" "_" _qv_wx_key "${ARGN}")
    get_property(_qv_wx_known GLOBAL PROPERTY QV_WX_${_qv_wx_key}_FOUND SET)
    if(NOT _qv_wx_known)
        find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
        foreach(_qv_wx_var ${QV_WX_VARS})
            set_property(GLOBAL PROPERTY QV_WX_${_qv_wx_key}_${_qv_wx_var} "${wxWidgets_${_qv_wx_var}}")
        endforeach()
    else()
        foreach(_qv_wx_var ${QV_WX_VARS})
            get_property(wxWidgets_${_qv_wx_var} GLOBAL PROPERTY QV_WX_${_qv_wx_key}_${_qv_wx_var})
        endforeach()
    endif()
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/QvVersion.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/QvControls.cmake)

# qv_add_program(<name> SOURCES src... [LIBS lib...] [DESCRIPTION text]): a program of the
# program folder (build/bin/<name>) with its version block.
function(qv_add_program name)
    cmake_parse_arguments(P "" "DESCRIPTION" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${P_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${P_LIBS})
    add_dependencies(${name} qv_resources)
    if(NOT P_DESCRIPTION)
        set(P_DESCRIPTION "${name}")
    endif()
    qv_embed_version(${name} DESCRIPTION "${P_DESCRIPTION}")
endfunction()

# qv_build_tool(<target>): a program the build runs, kept in build/tools/ and out of the
# program folder.
function(qv_build_tool target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endfunction()
