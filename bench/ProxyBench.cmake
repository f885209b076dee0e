# Proxy generation of a 60 s 1080p movie through MediaManager::ProxyGenerator next to the ffmpeg command line
# writing the same ProRes 422 Proxy movie, and playback of a 4K HEVC movie from the original and its proxy.
add_executable(ProxyBench ${CMAKE_CURRENT_LIST_DIR}/ProxyBench.cpp)
target_compile_options(ProxyBench PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(ProxyBench PRIVATE MediaManager PlatformMedia BenchSupport benchmark::benchmark)
