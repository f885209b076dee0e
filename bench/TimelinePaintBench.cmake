add_executable(TimelinePaintBench "${CMAKE_CURRENT_LIST_DIR}/TimelinePaintBench.cpp")
target_compile_options(TimelinePaintBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(TimelinePaintBench PRIVATE OrvantaApp benchmark::benchmark)
