# A headless engine serving the remote-control routes; remote-control-vs-wrk.sh times it with wrk.
add_executable(RemoteControlServer "${CMAKE_CURRENT_LIST_DIR}/RemoteControlServer.cpp")
target_compile_options(RemoteControlServer PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(RemoteControlServer PRIVATE OrvantaAPI)
set_target_properties(RemoteControlServer PROPERTIES OUTPUT_NAME remote-control-server RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/tools")
