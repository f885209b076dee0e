# Exporting a 60 s two-track 1080p30 timeline, next to the ffmpeg command line and MLT's melt doing the
# same edit, in one run.
add_executable(ExportBench ${CMAKE_CURRENT_LIST_DIR}/ExportBench.cpp)
target_compile_options(ExportBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(ExportBench PRIVATE PlatformMedia BenchSupport benchmark::benchmark)
