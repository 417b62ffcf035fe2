// ScopedVariable: sets (or, with a null value, unsets) an environment
// variable for as long as the object lives, and puts back what was there.
#pragma once

#include <cstdlib>
#include <string>

namespace lwtest {

class ScopedVariable {
public:
	ScopedVariable(const char* name, const char* value)
		: fName(name)
	{
		const char* old = getenv(name);
		fHadValue = old != nullptr;
		if (fHadValue)
			fOld = old;
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	~ScopedVariable()
	{
		if (fHadValue)
			setenv(fName.c_str(), fOld.c_str(), 1);
		else
			unsetenv(fName.c_str());
	}
	ScopedVariable(const ScopedVariable&) = delete;
	ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
	std::string fName;
	std::string fOld;
	bool fHadValue;
};

}	// namespace lwtest
