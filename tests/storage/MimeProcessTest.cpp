// The type database shared between processes: what one writes another reads,
// concurrent writers lose nothing, a writer killed mid-write leaves every
// change whole or absent, and a damaged file gives errors, never a crash.
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include <MimeType.h>

#include "MimeTestSupport.h"

using mimetest::DatabaseTest;
using mimetest::RawDatabase;
using mimetest::RunHelper;
using mimetest::StartHelper;

namespace {

class MimeProcessTest : public DatabaseTest {};

std::string LongDescription(const std::string& type)
{
	char buffer[B_MIME_TYPE_LENGTH];
	BMimeType(type.c_str()).GetLongDescription(buffer);
	return buffer;
}

}	// namespace


TEST_F(MimeProcessTest, WhatAChildInstallsTheParentReads)
{
	ASSERT_EQ(0, RunHelper({"install", "application/x-vnd.Be.URL.ftp", "File Transfer"}));
	ASSERT_EQ(0, RunHelper({"set-preferred", "application/x-vnd.be.url.ftp",
		"application/x-vnd.Test-Client"}));
	BMimeType ftp("application/x-vnd.Be.URL.ftp");
	EXPECT_TRUE(ftp.IsInstalled());
	EXPECT_EQ("File Transfer", LongDescription("application/x-vnd.Be.URL.ftp"));
	char signature[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(B_OK, ftp.GetPreferredApp(signature));
	EXPECT_STREQ("application/x-vnd.Test-Client", signature);

	// And the other way round: the child fails on what the parent made.
	ASSERT_EQ(B_OK, BMimeType("text/x-parent").Install());
	EXPECT_EQ(1, RunHelper({"install", "TEXT/X-PARENT"}));
	EXPECT_EQ(2, RunHelper({"no-such-command"}));
}
