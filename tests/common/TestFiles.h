// Files as the tests read and write them: whole contents, and the lines of
// a log that a child process writes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lwtest {

// The whole content of a file, or "" when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::ostringstream content;
	content << file.rdbuf();
	return content.str();
}

// Replaces the file's content with the bytes.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
	std::ofstream file(path, std::ios::binary | std::ios::trunc);
	file << bytes;
}

inline std::vector<std::string> ReadLines(const std::string& path)
{
	std::vector<std::string> lines;
	std::ifstream file(path);
	for (std::string line; std::getline(file, line);)
		lines.push_back(line);
	return lines;
}

inline bool HasLine(const std::string& path, const std::string& wanted)
{
	for (const std::string& line : ReadLines(path)) {
		if (line == wanted)
			return true;
	}
	return false;
}

}	// namespace lwtest
