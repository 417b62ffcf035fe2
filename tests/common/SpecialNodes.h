// Nodes that are not regular files, put where a test expects a file: a
// named pipe and a bound Unix socket. Each holds its descriptor for as long
// as the object lives, so that the test can look through it afterwards
// (what lies in the pipe) and the socket stays bound.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace lwtest {

class SpecialNode {
public:
	SpecialNode(const SpecialNode&) = delete;
	SpecialNode& operator=(const SpecialNode&) = delete;
	~SpecialNode()
	{
		if (fDescriptor >= 0)
			close(fDescriptor);
	}

	// A named pipe that the test holds open at both ends, with the bytes in
	// it (at most the pipe's buffer, 64 KiB).
	static SpecialNode NamedPipe(const std::string& path, const std::string& content = "")
	{
		EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
		SpecialNode node(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
		EXPECT_GE(node.fDescriptor, 0);
		if (!content.empty()) {
			EXPECT_EQ(write(node.fDescriptor, content.data(), content.size()),
				static_cast<ssize_t>(content.size()));
		}
		return node;
	}

	static SpecialNode BoundSocket(const std::string& path)
	{
		SpecialNode node(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		EXPECT_LT(path.size(), sizeof(address.sun_path)) << path;
		path.copy(address.sun_path, sizeof(address.sun_path) - 1);
		EXPECT_EQ(bind(node.fDescriptor, reinterpret_cast<sockaddr*>(&address),
			sizeof(address)), 0) << path;
		return node;
	}

	// What the pipe holds now, taken out of it.
	std::string DrainPipe()
	{
		std::string content;
		char buffer[4096];
		ssize_t got;
		while ((got = read(fDescriptor, buffer, sizeof(buffer))) > 0)
			content.append(buffer, got);
		return content;
	}

	SpecialNode(SpecialNode&& other) noexcept : fDescriptor(other.fDescriptor)
	{
		other.fDescriptor = -1;
	}

private:
	explicit SpecialNode(int descriptor) : fDescriptor(descriptor) {}

	int fDescriptor;
};

// The kind of node at the path (S_IFREG, S_IFIFO, ...), not following a
// final symbolic link; 0 when there is none.
inline mode_t NodeKind(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

}	// namespace lwtest
