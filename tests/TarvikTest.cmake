# The one way a test program is built and registered with CTest:
#
#   tarvik_add_test(<target> SOURCES <file>... [LIBS <library>...] [GTEST | QT]
#                   [TIMEOUT <seconds>] [ENVIRONMENT <var=value>...] [ARGS <argument>...])
#
# builds the executable <target> from SOURCES, linked with LIBS and tarvik_options, and registers
# it with CTest under its folder, the last part of the source folder that calls this ("runtime",
# "data_tools"). The folder prefixes the test's name and is its one label, so
# `ctest -L '^<folder>$'` runs one folder.
#   GTEST  a GoogleTest program (LIBS bring its main): every case is a test of its own,
#          "<folder>_<Suite>.<Case>"; ENVIRONMENT takes one variable here.
#   QT     a Qt Test program, moc'd and run on the offscreen platform.
# Any other program, a Qt Test one included, is one test, "<folder>_<target>" (or "<target>" when
# that already starts with "<folder>_", as the fuzz targets' names do); ARGS follow it on its
# command line.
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
        gtest_discover_tests(${target} TEST_PREFIX ${folder}_ DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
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
