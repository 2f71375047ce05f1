# Shared settings for every target of the project.

function(quarlo_target_defaults target)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${QUARLO_MOC})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    # g++ 12 reports false positives inside Qt 6.4's own inline string code at -O2.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-dangling-pointer)
    endif()
    if(QUARLO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE
        QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()

if(QUARLO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(QUARLO_TSAN)
    if(QUARLO_SANITIZE)
        message(FATAL_ERROR "QUARLO_TSAN and QUARLO_SANITIZE exclude each other")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(QUARLO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUARLO_FUZZ needs clang (libFuzzer); QUARLO_FUZZ_REPLAY works with any compiler")
    endif()
    if(QUARLO_FUZZ_REPLAY)
        message(FATAL_ERROR "QUARLO_FUZZ and QUARLO_FUZZ_REPLAY exclude each other")
    endif()
    # Coverage feedback in every library the targets link; libFuzzer's main only in the targets.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# quarlo_add_layer(<name> [FLAT] [DEPS ...]): one static library per source folder, its sources
# collected from the folder so that adding a file needs no edit here. FLAT leaves sub-folders to
# their own CMakeLists.txt.
function(quarlo_add_layer name)
    cmake_parse_arguments(ARG "FLAT" "" "DEPS" ${ARGN})
    if(ARG_FLAT)
        set(glob GLOB)
    else()
        set(glob GLOB_RECURSE)
    endif()
    file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        # A layer without code yet still stands in the graph so its users link to it.
        add_library(quarlo_${name} INTERFACE)
        target_include_directories(quarlo_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(quarlo_${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    file(${glob} headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(quarlo_${name} STATIC ${sources} ${headers})
    target_include_directories(quarlo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quarlo_${name} PUBLIC ${ARG_DEPS})
    quarlo_target_defaults(quarlo_${name})
    target_precompile_headers(quarlo_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch.h)
    set_target_properties(quarlo_${name} PROPERTIES UNITY_BUILD ${QUARLO_UNITY_BUILD}
        UNITY_BUILD_BATCH_SIZE ${QUARLO_UNITY_BATCH_SIZE})
endfunction()

# Qt Test defines each suite's own folders (for QFINDTESTDATA), which would make the shared
# precompiled header unusable; every suite gets the tests' root folders instead.
function(quarlo_test_defaults target)
    quarlo_target_defaults(${target})
    # A suite's test class sits in the suite's own namespace and uses helpers of the file's
    # anonymous namespace; it is defined once, so the linkage warning does not apply.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    target_compile_options(${target} PRIVATE
        -UQT_TESTCASE_BUILDDIR "-DQT_TESTCASE_BUILDDIR=\"${PROJECT_BINARY_DIR}/tests\""
        -UQT_TESTCASE_SOURCEDIR "-DQT_TESTCASE_SOURCEDIR=\"${PROJECT_SOURCE_DIR}/tests\"")
endfunction()

# quarlo_add_test(<name> LABEL unit|gui|x11 SOURCES ... [LIBS ...] [DEFINES ...]
#                  [INCLUDE_DIRS ...] [DEPENDS ...] [ENVIRONMENT VAR=value ...]
#                  [RUN_SERIAL] [TIMEOUT seconds])
# Registers one suite; <name> is its main source's base name. The suites of a label are built
# into one executable, `<label>_tests` (see quarlo_add_test_executables), and each is a CTest
# test of its own that runs `<label>_tests <name>` in the suite's binary folder. An x11 suite
# runs in an X session of its own, so x11 suites overlap unless they ask for RUN_SERIAL (they
# measure stalls of the interface thread).
function(quarlo_add_test name)
    cmake_parse_arguments(ARG "RUN_SERIAL" "LABEL;TIMEOUT"
        "SOURCES;LIBS;DEFINES;INCLUDE_DIRS;DEPENDS;ENVIRONMENT" ${ARGN})
    if(QUARLO_TESTS_LABELS AND NOT ARG_LABEL IN_LIST QUARLO_TESTS_LABELS)
        return()
    endif()
    if(NOT ARG_LABEL MATCHES "^(unit|gui|x11)$")
        message(FATAL_ERROR "${name}: LABEL must be unit, gui or x11")
    endif()
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM ARG_INCLUDE_DIRS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_property(GLOBAL APPEND PROPERTY QUARLO_SUITES_${ARG_LABEL} ${name})
    foreach(part SOURCES LIBS DEFINES INCLUDE_DIRS DEPENDS)
        set_property(GLOBAL APPEND PROPERTY QUARLO_SUITE_${part}_${ARG_LABEL} ${ARG_${part}})
    endforeach()
    set_property(GLOBAL PROPERTY QUARLO_SUITE_TIMEOUT_${name} ${ARG_TIMEOUT})
    set_property(GLOBAL PROPERTY QUARLO_SUITE_ENVIRONMENT_${name} ${ARG_ENVIRONMENT})
    # Suites that start the program are the longest: they start before the others, since a
    # fresh build has no times of earlier runs for CTest to order by.
    if(ARG_DEPENDS MATCHES "quarlo-clipboard")
        set_property(GLOBAL PROPERTY QUARLO_SUITE_COST_${name} 1000)
    endif()
    set_property(GLOBAL PROPERTY QUARLO_SUITE_RUN_SERIAL_${name} ${ARG_RUN_SERIAL})
    set_property(GLOBAL PROPERTY QUARLO_SUITE_DIR_${name} ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# One executable per label from the suites registered so far. The suites compile in unity
# batches: the precompiled header makes every file pay about two seconds of template
# instantiation, once a batch instead of once a file, and one link replaces dozens.
function(quarlo_add_test_executables)
    foreach(label unit gui x11)
        get_property(suites GLOBAL PROPERTY QUARLO_SUITES_${label})
        if(NOT suites)
            continue()
        endif()
        foreach(part SOURCES LIBS DEFINES INCLUDE_DIRS DEPENDS)
            get_property(${part} GLOBAL PROPERTY QUARLO_SUITE_${part}_${label})
            list(REMOVE_DUPLICATES ${part})
        endforeach()
        set(target ${label}_tests)
        add_executable(${target} ${PROJECT_SOURCE_DIR}/tests/support/suite_main.cpp ${SOURCES})
        target_link_libraries(${target} PRIVATE Qt6::Test quarlo_testsupport quarlo_platform_fake ${LIBS})
        target_compile_definitions(${target} PRIVATE ${DEFINES})
        target_include_directories(${target} PRIVATE ${INCLUDE_DIRS})
        if(DEPENDS)
            add_dependencies(${target} ${DEPENDS})
        endif()
        quarlo_test_defaults(${target})
        target_precompile_headers(${target} REUSE_FROM quarlo_testsupport)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ${QUARLO_UNITY_BUILD}
            UNITY_BUILD_BATCH_SIZE ${QUARLO_TEST_UNITY_BATCH_SIZE})
        # The suites include their own moc output, which leaves this file nearly empty;
        # loading the large precompiled header would be most of its cost.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        foreach(name IN LISTS suites)
            foreach(property TIMEOUT DIR ENVIRONMENT COST RUN_SERIAL)
                get_property(${property} GLOBAL PROPERTY QUARLO_SUITE_${property}_${name})
            endforeach()
            if(label STREQUAL "x11")
                add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-session
                    $<TARGET_FILE:${target}> ${name} WORKING_DIRECTORY ${DIR})
            else()
                add_test(NAME ${name} COMMAND ${target} ${name} WORKING_DIRECTORY ${DIR})
                list(APPEND ENVIRONMENT QT_QPA_PLATFORM=offscreen)
            endif()
            set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${TIMEOUT}
                RUN_SERIAL ${RUN_SERIAL})
            if(ENVIRONMENT)
                set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ENVIRONMENT}")
            endif()
            if(COST)
                set_tests_properties(${name} PROPERTIES COST ${COST})
            endif()
        endforeach()
    endforeach()
endfunction()
