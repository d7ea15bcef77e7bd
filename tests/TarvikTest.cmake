# The one way a test program is built and registered with CTest:
#
#   tarvik_add_test(<target> SOURCES <file>... [LIBS <library>...] [GTEST | QT]
#                   [TIMEOUT <seconds>] [ENVIRONMENT <var=value>...] [ARGS <argument>...])
#
# builds the executable <target> from SOURCES, linked with LIBS and tarvik_options, and registers
# it under its folder, the last part of the source folder that calls this ("runtime",
# "data_tools"); the folder is also the test's only label, so `ctest -L <folder>` runs a folder.
#   GTEST    a GoogleTest program (LIBS bring its main): every case is a test of its own,
#            "<folder>_<Suite>.<Case>"; ENVIRONMENT takes one variable here.
#   QT       a Qt Test program, moc'd and run on the offscreen platform: one test,
#            "<folder>_<target>".
#   neither  any other program: one test, "<folder>_<target>", or just "<target>" when the
#            target's name already starts with "<folder>_".
# ARGS follow the program on its command line (one-test programs only).
function(tarvik_add_test target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "GTEST;QT" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;ARGS")
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE ${arg_LIBS} tarvik_options)

    set(properties LABELS ${folder})
    if(arg_TIMEOUT)
        list(APPEND properties TIMEOUT ${arg_TIMEOUT})
    endif()
    if(arg_GTEST)
        if(arg_ENVIRONMENT)
            list(APPEND properties ENVIRONMENT ${arg_ENVIRONMENT})
        endif()
        gtest_discover_tests(${target} TEST_PREFIX ${folder}_ DISCOVERY_TIMEOUT 60
                             PROPERTIES ${properties})
        return()
    endif()

    if(arg_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        list(APPEND arg_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
    if(target MATCHES "^${folder}_")
        set(name ${target})
    else()
        set(name ${folder}_${target})
    endif()
    add_test(NAME ${name} COMMAND ${target} ${arg_ARGS})
    set_tests_properties(${name} PROPERTIES ${properties})
    if(arg_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
endfunction()
