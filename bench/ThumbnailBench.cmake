# Thumbnails of a one-minute 1080p H.264 file at the timeline's clip size through the media manager's generator,
# next to the ffmpeg command line extracting the same frames at the same size, in one run.
add_executable(ThumbnailBench ${CMAKE_CURRENT_LIST_DIR}/ThumbnailBench.cpp)
target_compile_options(ThumbnailBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(ThumbnailBench PRIVATE MediaManager BenchSupport benchmark::benchmark)
