// The main of every test program: a temporary home before any test runs,
// removed afterwards unless LW_KEEP_TEST_HOME is set.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

class TemporaryHomeEnvironment : public testing::Environment {
public:
	void SetUp() override { lwtest::TemporaryHome(); }
	void TearDown() override { lwtest::RemoveTemporaryHome(); }
};

}	// namespace

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	testing::AddGlobalTestEnvironment(new TemporaryHomeEnvironment);
	return RUN_ALL_TESTS();
}
