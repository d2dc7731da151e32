# Tests of the transfer layer, against real servers (tests/servers).
set(inet_test_dir ${CMAKE_CURRENT_LIST_DIR}/inet)
vellum_add_test(engine_tests
  SOURCES
    ${inet_test_dir}/InetFixture.cpp
    ${inet_test_dir}/InetUrlTest.cpp
    ${inet_test_dir}/InetLogTest.cpp
    ${inet_test_dir}/InetHttpTest.cpp
    ${inet_test_dir}/InetFtpTest.cpp
    ${inet_test_dir}/InetTlsTest.cpp
    ${inet_test_dir}/InetProxyTest.cpp
    ${inet_test_dir}/InetTargetTest.cpp
    ${inet_test_dir}/InetSeamTest.cpp
    ${inet_test_dir}/InetRetryAfterTest.cpp
    ${inet_test_dir}/InetLimitsTest.cpp
    ${inet_test_dir}/InetRequestTextTest.cpp
  LIBS vellum_inet vellum_test_servers)
