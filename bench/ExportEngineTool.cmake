# export-engine: the running engine's export command as a process, for bench/export-vs-ffmpeg-and-melt.sh;
# in a subfolder so that run-all does not take it for a benchmark.
add_executable(ExportEngineTool ${CMAKE_CURRENT_LIST_DIR}/ExportEngineTool.cpp)
target_compile_options(ExportEngineTool PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(ExportEngineTool PRIVATE OrvantaAPI)
set_target_properties(ExportEngineTool PROPERTIES OUTPUT_NAME export-engine RUNTIME_OUTPUT_DIRECTORY
                                                  "${CMAKE_CURRENT_BINARY_DIR}/tools")
