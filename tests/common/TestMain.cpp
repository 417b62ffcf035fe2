// The main of every test program: a temporary home before any test runs,
// removed afterwards unless LW_KEEP_TEST_HOME is set.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

class TemporaryHomeEnvironment : public testing::Environment {
public:
	void SetUp() override { fHome = lwtest::TemporaryHome(); }
	void TearDown() override
	{
		if (getenv("LW_KEEP_TEST_HOME") == nullptr) {
			std::error_code ignored;
			std::filesystem::remove_all(fHome, ignored);
		}
	}

private:
	std::string fHome;
};

}	// namespace

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	testing::AddGlobalTestEnvironment(new TemporaryHomeEnvironment);
	return RUN_ALL_TESTS();
}
