// ScaleFactor: parsing LW_SCALE, GDK_SCALE and Xft.dpi.
#include "ScaleFactor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

const double kStandardDpi = 96.0;

bool InRange(double factor)
{
	// Both ends are allowed.
	return factor >= DeviceScale::kSmallest && factor <= DeviceScale::kLargest;
}

// The whole text as a number, or nothing.
std::optional<double> NumberOf(const char* text)
{
	if (text == nullptr || *text == '\0')
		return std::nullopt;
	char* end = nullptr;
	double value = strtod(text, &end);
	// Text left over after the number rejects the whole value, so "2x" gives nothing. strtod also
	// reads "inf" and "nan", which the second test turns away.
	if (*end != '\0' || !std::isfinite(value))
		return std::nullopt;
	return value;
}

// Gives back the empty optional so that callers can warn and reject in one return.
std::optional<double> Warned(const char* name, const char* value)
{
	fprintf(stderr, "%s=\"%s\" is not a scale factor from %g to %g; ignoring it\n", name, value,
		(double)DeviceScale::kSmallest, (double)DeviceScale::kLargest);
	return std::nullopt;
}

std::optional<double> FromLwScale(const char* value)
{
	std::optional<double> factor = NumberOf(value);
	if (!factor || !InRange(*factor))
		return Warned("LW_SCALE", value);
	return factor;
}

std::optional<double> FromGdkScale(const char* value)
{
	std::optional<double> factor = NumberOf(value);
	// The empty case must be tested first, as the later tests read the number. A fraction such as
	// 1.5 differs from its floor and is rejected.
	if (!factor || *factor != std::floor(*factor) || !InRange(*factor))
		return Warned("GDK_SCALE", value);
	return factor;
}

// The value of Xft.dpi among the resources' lines, or null.
std::optional<std::string> DpiResource(const char* resources)
{
	const char* kName = "Xft.dpi:";
	for (const char* line = resources; line != nullptr && *line != '\0';) {
		const char* end = strchr(line, '\n');
		size_t length = end != nullptr ? (size_t)(end - line) : strlen(line);
		// The name holds no newline, so a match means the line is at least as long as the name and
		// the subtraction below cannot wrap.
		if (strncmp(line, kName, strlen(kName)) == 0) {
			std::string value(line + strlen(kName), length - strlen(kName));
			size_t first = value.find_first_not_of(" \t");
			size_t last = value.find_last_not_of(" \t\r");
			// A value of blanks alone gives an empty string, not nothing, so FromResources warns
			// about it instead of taking the resource as absent.
			return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
		}
		line = end != nullptr ? end + 1 : nullptr;
	}
	return std::nullopt;
}

std::optional<double> FromResources(const char* resources)
{
	std::optional<std::string> text = DpiResource(resources);
	if (!text)
		return std::nullopt;
	std::optional<double> dpi = NumberOf(text->c_str());
	if (!dpi || *dpi <= 0) {
		fprintf(stderr, "Xft.dpi \"%s\" is not a density; ignoring it\n", text->c_str());
		return std::nullopt;
	}
	// Rounds to quarters: 110 / 96 * 4 is about 4.58, adding 0.5 and taking the floor gives 5, and
	// 5 / 4 is 1.25.
	double factor = std::floor(*dpi / kStandardDpi * 4 + 0.5) / 4;
	// A low density is raised to the smallest factor without a warning, while one that is too high
	// is refused below.
	if (factor < DeviceScale::kSmallest)
		return DeviceScale::kSmallest;
	if (factor > DeviceScale::kLargest) {
		fprintf(stderr, "Xft.dpi %s is beyond a scale factor of %g; ignoring it\n", text->c_str(),
			(double)DeviceScale::kLargest);
		return std::nullopt;
	}
	return factor;
}

}	// namespace

DeviceScale scale_factor_from(const ScaleSources& sources)
{
	std::optional<double> factor;
	// A variable set to an empty string counts as unset and causes no warning.
	if (sources.lwScale != nullptr && *sources.lwScale != '\0')
		factor = FromLwScale(sources.lwScale);
	// The factor is also empty after a rejected LW_SCALE, so a bad value falls through to the next
	// source.
	if (!factor && sources.gdkScale != nullptr && *sources.gdkScale != '\0')
		factor = FromGdkScale(sources.gdkScale);
	if (!factor)
		factor = FromResources(sources.resources);
	return DeviceScale(factor ? (float)*factor : 1.0f);
}

DeviceScale scale_factor_of_process(const char* resources)
{
	return scale_factor_from(ScaleSources{getenv("LW_SCALE"), getenv("GDK_SCALE"), resources});
}
