# Third-party packages, found once at the top so every folder sees their imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
pkg_check_modules(AVUTIL REQUIRED IMPORTED_TARGET libavutil)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavfilter libavutil libswscale libswresample)
find_package(TBB REQUIRED)
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc imgcodecs video objdetect tracking)
# Sound: ALSA's default output; PortAudio only for a JACK server, when one is asked for.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo fontconfig freetype2)
# Boost.Asio and Boost.Beast are header-only here.
find_package(Boost 1.74 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets Test DBus)
# Media analysis: Unicode word handling and speech recognition.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
# Debian's pocketsphinx.pc names an include folder that does not exist: keep only the folders that do.
pkg_check_modules(POCKETSPHINX REQUIRED pocketsphinx)
add_library(Pocketsphinx INTERFACE)
foreach(folder IN LISTS POCKETSPHINX_INCLUDE_DIRS)
  if(EXISTS "${folder}")
    target_include_directories(Pocketsphinx SYSTEM INTERFACE "${folder}")
  endif()
endforeach()
target_link_libraries(Pocketsphinx INTERFACE ${POCKETSPHINX_LINK_LIBRARIES})
