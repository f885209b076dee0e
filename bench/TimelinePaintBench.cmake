add_executable(TimelinePaintBench "${CMAKE_CURRENT_LIST_DIR}/TimelinePaintBench.cpp")
target_compile_options(TimelinePaintBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(TimelinePaintBench PRIVATE OrvantaApp benchmark::benchmark)
# Like the window's tests, it builds its timeline on the engine's live model (OrvantaAPI/LiveTimeline.h).
target_include_directories(TimelinePaintBench PRIVATE "${PROJECT_SOURCE_DIR}/Sources")
