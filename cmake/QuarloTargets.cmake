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

# quarlo_add_layer(<name> [DEPS ...]): one static library per source folder, its sources
# collected from the folder so that adding a file needs no edit here.
function(quarlo_add_layer name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        # A layer without code yet still stands in the graph so its users link to it.
        add_library(quarlo_${name} INTERFACE)
        target_include_directories(quarlo_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(quarlo_${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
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
    target_compile_options(${target} PRIVATE
        -UQT_TESTCASE_BUILDDIR "-DQT_TESTCASE_BUILDDIR=\"${PROJECT_BINARY_DIR}/tests\""
        -UQT_TESTCASE_SOURCEDIR "-DQT_TESTCASE_SOURCEDIR=\"${PROJECT_SOURCE_DIR}/tests\"")
endfunction()

# quarlo_add_test(<name> LABEL unit|gui|x11 SOURCES ... [LIBS ...])
function(quarlo_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(QUARLO_TESTS_LABELS AND NOT ARG_LABEL IN_LIST QUARLO_TESTS_LABELS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test quarlo_testsupport ${ARG_LIBS})
    quarlo_test_defaults(${name})
    target_precompile_headers(${name} REUSE_FROM quarlo_testsupport)
    # A suite includes its own moc output, which leaves this file empty; loading the large
    # precompiled header would be most of its cost.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABEL STREQUAL "unit" OR ARG_LABEL STREQUAL "gui")
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    else()
        # One X server, one clipboard, one pointer: X11 suites must not overlap.
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
endfunction()
