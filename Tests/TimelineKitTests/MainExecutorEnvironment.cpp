// The timeline models belong to the main executor and check it in debug builds, so every test of this
// suite runs with a headless run loop installed as the main executor on the test thread.

#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainExecutorEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        loop_ = std::make_unique<Platform::Core::RunLoop>();
        previous_ = Platform::Core::setMainExecutor(loop_.get());
    }
    void TearDown() override {
        Platform::Core::setMainExecutor(previous_);
        loop_.reset();
    }

private:
    std::unique_ptr<Platform::Core::RunLoop> loop_;
    Platform::Core::Executor* previous_ = nullptr;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new MainExecutorEnvironment);

}  // namespace
