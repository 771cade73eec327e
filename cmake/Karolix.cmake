include(GoogleTest)

# Every test runs headless, in UTF-8, and never sees the developer's own table password or config.
set(KAROLIX_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "LANG=C.UTF-8"
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
    "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-runtime")
set(KAROLIX_TEST_ENV_MOD
    "KAROLIX_TABLE_PASSWORD=unset:"
    "KAROLIX_NEW_TABLE_PASSWORD=unset:")

# karolix_add_test(<name> GTEST|QTEST SOURCES ... LIBS ...)
# One executable per test folder; gtest cases are discovered one by one, a QtTest executable is one ctest test.
function(karolix_add_test name)
    cmake_parse_arguments(ARG "GTEST;QTEST" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        KAROLIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KAROLIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(ARG_GTEST)
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES
                ENVIRONMENT "${KAROLIX_TEST_ENV}"
                ENVIRONMENT_MODIFICATION "${KAROLIX_TEST_ENV_MOD}"
                TIMEOUT ${ARG_TIMEOUT})
    else()
        target_link_libraries(${name} PRIVATE Qt6::Test)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "${KAROLIX_TEST_ENV}"
            ENVIRONMENT_MODIFICATION "${KAROLIX_TEST_ENV_MOD}"
            TIMEOUT ${ARG_TIMEOUT})
    endif()
endfunction()
