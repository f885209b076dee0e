/*
 * Checks that readImageFile turns a picture on disk into packed RGBA bytes with its width and
 * height, and gives an empty optional for whatever it cannot read. The picture is written as PNG,
 * which is lossless, so exact byte values can be expected.
 */
#include "Platform/Vision/ImageFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Platform::Vision::readImageFile;
using TestSupport::TempDir;

TEST(ImageFile, ReadsAPictureAsRgba) {
    TempDir folder;
    cv::Mat bgr(2, 3, CV_8UC3, cv::Scalar(30, 20, 10));  // OpenCV stores blue first
    bgr.at<cv::Vec3b>(1, 2) = cv::Vec3b(0, 0, 255);
    const auto path = folder / "picture.png";
    ASSERT_TRUE(cv::imwrite(path.string(), bgr));

    const auto image = readImageFile(path);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    ASSERT_EQ(image->pixels.size(), 3u * 2u * 4u);
    EXPECT_EQ(std::vector<int>(image->pixels.begin(), image->pixels.begin() + 4), (std::vector<int>{10, 20, 30, 255}));
    // Row 1, column 2 of a picture 3 wide: (1 * 3 + 2) * 4 = 20, the first byte of the red pixel
    // set above.
    const std::size_t last = (1 * 3 + 2) * 4;
    EXPECT_EQ(std::vector<int>(image->pixels.begin() + last, image->pixels.begin() + last + 4),
              (std::vector<int>{255, 0, 0, 255}));
}

TEST(ImageFile, AnythingButAReadablePictureInARegularFileGivesNothing) {
    TempDir folder;
    TestSupport::writeFile(folder / "garbage.png", "this is not a picture");
    TestSupport::writeFile(folder / "empty.jpg", "");
    std::filesystem::create_directory(folder / "folder.png");
    // /dev/zero opens but never ends, so reading it to the end would hang the test.
    const std::vector<std::filesystem::path> paths{
        folder / "missing.png", folder / "garbage.png", folder / "empty.jpg", folder / "folder.png", "/dev/zero", ""};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(readImageFile(path).has_value());
    }
}

}  // namespace
