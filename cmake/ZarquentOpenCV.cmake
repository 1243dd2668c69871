# Debian ships OpenCV's CMake package files only with the full libopencv-dev;
# we depend on three modules, so locate their headers and libraries directly
# and expose them as one imported target, Zarquent::OpenCV.
find_path(ZARQUENT_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
set(_zarquent_opencv_libs)
foreach(module core imgproc imgcodecs)
  find_library(ZARQUENT_OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  list(APPEND _zarquent_opencv_libs ${ZARQUENT_OPENCV_${module}_LIBRARY})
endforeach()
add_library(Zarquent::OpenCV INTERFACE IMPORTED)
set_target_properties(Zarquent::OpenCV PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ZARQUENT_OPENCV_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${_zarquent_opencv_libs}")

# The sheet finder's line detector comes from the contributed modules
# (libopencv-contrib-dev); only that layer links it.
find_path(ZARQUENT_OPENCV_XIMGPROC_INCLUDE_DIR opencv2/ximgproc/fast_line_detector.hpp
  PATH_SUFFIXES opencv4 REQUIRED)
find_library(ZARQUENT_OPENCV_ximgproc_LIBRARY opencv_ximgproc REQUIRED)
add_library(Zarquent::OpenCVContrib INTERFACE IMPORTED)
set_target_properties(Zarquent::OpenCVContrib PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ZARQUENT_OPENCV_XIMGPROC_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${ZARQUENT_OPENCV_ximgproc_LIBRARY};Zarquent::OpenCV")

# Text drawn with a TrueType font (libopencv-contrib-dev), for the pages of
# known text that the recogniser's tests and benchmark read.
find_path(ZARQUENT_OPENCV_FREETYPE_INCLUDE_DIR opencv2/freetype.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(ZARQUENT_OPENCV_freetype_LIBRARY opencv_freetype REQUIRED)
add_library(Zarquent::OpenCVFreetype INTERFACE IMPORTED)
set_target_properties(Zarquent::OpenCVFreetype PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ZARQUENT_OPENCV_FREETYPE_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${ZARQUENT_OPENCV_freetype_LIBRARY};Zarquent::OpenCV")

# Dense optical flow (DIS), with which the flattening of bent pages is
# measured; only the benchmarks link it.
find_library(ZARQUENT_OPENCV_video_LIBRARY opencv_video REQUIRED)
add_library(Zarquent::OpenCVVideo INTERFACE IMPORTED)
set_target_properties(Zarquent::OpenCVVideo PROPERTIES
  INTERFACE_LINK_LIBRARIES "${ZARQUENT_OPENCV_video_LIBRARY};Zarquent::OpenCV")

# The Levenberg-Marquardt solver (cv::LMSolver) with which the flattening fits
# a page's surface to its lines of text.
find_library(ZARQUENT_OPENCV_calib3d_LIBRARY opencv_calib3d REQUIRED)
add_library(Zarquent::OpenCVCalib3d INTERFACE IMPORTED)
set_target_properties(Zarquent::OpenCVCalib3d PROPERTIES
  INTERFACE_LINK_LIBRARIES "${ZARQUENT_OPENCV_calib3d_LIBRARY};Zarquent::OpenCV")
