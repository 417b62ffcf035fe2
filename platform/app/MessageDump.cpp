// The readable dump of a message: one line per value, nested messages
// indented one step further, e.g.
//
//   BMessage('sett') {
//           winframe = BRect(l:100.0, t:100.0, r:500.0, b:400.0)
//           applications[0] = string("application/x-vnd.a")
//   }
#include "Message.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Renders a message as indented text. ToString starts AppendMessage at depth 0, which walks fields
// and values through the public lookups and passes each value's bytes to AppendValue, where the
// type code picks the format. A nested message is unflattened and goes back through AppendMessage
// one level deeper, while types without a format of their own are shown as a hex excerpt. All of
// it is appended to one string, which PrintToStream writes out.
const char kIndent[] = "        ";
const size_t kRawExcerpt = 32;

void AppendFormat(BString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendFormat(BString& out, const char* format, ...)
{
	// Longer output is cut at 127 characters, so only bounded pieces go through here. The longest,
	// the entry_ref prefix with two int64 values, needs at most 76; names and strings are appended
	// separately.
	char buffer[128];
	va_list arguments;
	va_start(arguments, format);
	vsnprintf(buffer, sizeof(buffer), format, arguments);
	va_end(arguments);
	out << buffer;
}

// A type or message code: its four characters when they are all printable,
// otherwise hexadecimal.
void AppendCode(BString& out, uint32 code)
{
	char text[4];
	for (int i = 0; i < 4; i++) {
		// Takes the highest byte first, so 0x73657474 reads 'sett'. A code of 0 fails on its first
		// byte and prints as 0x00000000.
		text[i] = (char)(code >> (24 - 8 * i));
		if (text[i] < 0x20 || text[i] > 0x7e) {
			AppendFormat(out, "0x%08" PRIx32, code);
			return;
		}
	}
	out << '\'';
	out.Append(text, 4);
	out << '\'';
}

bool ReadsBack(const char* text, double value, bool isFloat)
{
	double back = strtod(text, nullptr);
	// Floats are compared at float precision: 0.1f widened to double is not the double 0.1, yet
	// "0.1" is enough to restore it.
	return isFloat ? (float)back == (float)value : back == value;
}

// The shortest decimal form that reads back as the same number: plain
// decimals with at least one digit after the point for ordinary
// magnitudes, exponent form for the very large and very small.
void AppendReal(BString& out, double value, int maxDigits, bool isFloat)
{
	char buffer[64];
	double magnitude = fabs(value);
	// Zero is let in by name, since it lies below the lower limit and would otherwise take the
	// exponent form.
	if (std::isfinite(value) && magnitude < 1e15 && (magnitude >= 1e-4 || value == 0)) {
		// Stops at the first text that reads back: 100 gives "100.0", and 0.25 fails with one
		// decimal but passes as "0.25". At the lower limit of 1e-4, 17 significant digits end at
		// the 20th decimal, so 24 are enough.
		for (int decimals = 1; decimals <= 24; decimals++) {
			snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
			if (ReadsBack(buffer, value, isFloat)) {
				out << buffer;
				return;
			}
		}
	}
	// 1e20 comes out as "1e+20" on the first try. NaN never equals itself, so its loop runs to the
	// end and the last text is used.
	for (int digits = 1; digits <= maxDigits; digits++) {
		snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
		if (ReadsBack(buffer, value, isFloat))
			break;
	}
	out << buffer;
}

void AppendFloat(BString& out, float value)
{
	// Nine significant digits are enough to restore any float, as 17 are for a double.
	AppendReal(out, value, 9, true);
}

void AppendQuoted(BString& out, const char* text)
{
	out << '"';
	// Read as unsigned so that bytes from 0x80 up are not taken for control characters; UTF-8 text
	// passes unchanged, while a newline becomes \x0a.
	for (const unsigned char* at = (const unsigned char*)text; *at != '\0'; at++) {
		if (*at == '"' || *at == '\\')
			out << '\\' << (char)*at;
		else if (*at < 0x20 || *at == 0x7f)
			AppendFormat(out, "\\x%02x", *at);
		else
			out << (char)*at;
	}
	out << '"';
}

void AppendRaw(BString& out, type_code type, const char* data, size_t size)
{
	out << "data(";
	AppendCode(out, type);
	AppendFormat(out, ", %zu bytes", size);
	if (size > 0)
		out << ':';
	// The cast keeps a byte such as 0xff at two digits instead of sign-extending it to ffffffff.
	for (size_t i = 0; i < size && i < kRawExcerpt; i++)
		AppendFormat(out, " %02x", (unsigned char)data[i]);
	if (size > kRawExcerpt)
		out << " ...";
	out << ')';
}

template<typename T>
T ValueAs(const char* data)
{
	T value;
	// Copied because the bytes need not be aligned for T; data must hold at least sizeof(T) bytes.
	memcpy(&value, data, sizeof(T));
	return value;
}

void AppendMessage(BString& out, const BMessage& message, int depth);

void AppendValue(BString& out, type_code type, const char* data, size_t size, int depth)
{
	switch (type) {
		case B_STRING_TYPE:
			out << "string(";
			AppendQuoted(out, data);
			out << ')';
			return;
		case B_MIME_STRING_TYPE:
			out << "mime(";
			AppendQuoted(out, data);
			out << ')';
			return;
		case B_INT8_TYPE:
			AppendFormat(out, "int8(%d)", ValueAs<int8>(data));
			return;
		case B_UINT8_TYPE:
			AppendFormat(out, "uint8(%u)", ValueAs<uint8>(data));
			return;
		case B_INT16_TYPE:
			AppendFormat(out, "int16(%d)", ValueAs<int16>(data));
			return;
		case B_UINT16_TYPE:
			AppendFormat(out, "uint16(%u)", ValueAs<uint16>(data));
			return;
		case B_INT32_TYPE:
			AppendFormat(out, "int32(%" PRId32 ")", ValueAs<int32>(data));
			return;
		case B_UINT32_TYPE:
			AppendFormat(out, "uint32(%" PRIu32 ")", ValueAs<uint32>(data));
			return;
		case B_INT64_TYPE:
			AppendFormat(out, "int64(%" PRId64 ")", ValueAs<int64>(data));
			return;
		case B_UINT64_TYPE:
			AppendFormat(out, "uint64(%" PRIu64 ")", ValueAs<uint64>(data));
			return;
		case B_BOOL_TYPE:
			out << (data[0] != 0 ? "bool(true)" : "bool(false)");
			return;
		case B_FLOAT_TYPE:
			out << "float(";
			AppendFloat(out, ValueAs<float>(data));
			out << ')';
			return;
		case B_DOUBLE_TYPE:
			out << "double(";
			AppendReal(out, ValueAs<double>(data), 17, false);
			out << ')';
			return;
		case B_RECT_TYPE: {
			BRect rect = ValueAs<BRect>(data);
			out << "BRect(l:";
			AppendFloat(out, rect.left);
			out << ", t:";
			AppendFloat(out, rect.top);
			out << ", r:";
			AppendFloat(out, rect.right);
			out << ", b:";
			AppendFloat(out, rect.bottom);
			out << ')';
			return;
		}
		case B_POINT_TYPE: {
			BPoint point = ValueAs<BPoint>(data);
			out << "BPoint(x:";
			AppendFloat(out, point.x);
			out << ", y:";
			AppendFloat(out, point.y);
			out << ')';
			return;
		}
		case B_REF_TYPE:
			// Offsets 0, 8 and 16 repeat the layout written by EncodeRef in Message.cpp and must
			// change along with it.
			AppendFormat(out, "entry_ref(device:%" PRId64 ", directory:%" PRId64 ", name:",
				ValueAs<int64>(data), ValueAs<int64>(data + 8));
			AppendQuoted(out, data + 16);
			out << ')';
			return;
		case B_MESSAGE_TYPE: {
			BMessage nested;
			if (nested.Unflatten(data, (ssize_t)size) == B_OK) {
				AppendMessage(out, nested, depth + 1);
				return;
			}
			// The only way out of the switch for a type listed here: a nested message that cannot
			// be read is shown as raw bytes.
			break;
		}
	}
	AppendRaw(out, type, data, size);
}

void AppendIndent(BString& out, int depth)
{
	for (int i = 0; i < depth; i++)
		out << kIndent;
}

void AppendMessage(BString& out, const BMessage& message, int depth)
{
	// Not indented, because the text continues a "name = " line; for the same reason the closing
	// brace gets no newline, which the caller adds.
	out << "BMessage(";
	AppendCode(out, message.what);
	out << ") {\n";
	const char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 index = 0; index < count; index++) {
			const void* data;
			ssize_t size;
			// Name, type and index all come from GetInfo on the same unchanged message, so the
			// value is there.
			message.FindData(name, type, index, &data, &size);
			AppendIndent(out, depth + 1);
			out << name;
			if (count > 1)
				out << '[' << index << ']';
			out << " = ";
			AppendValue(out, type, (const char*)data, (size_t)size, depth);
			out << '\n';
		}
	}
	AppendIndent(out, depth);
	out << '}';
}

}	// namespace

BString BMessage::ToString() const
{
	BString out;
	AppendMessage(out, *this, 0);
	out << '\n';
	return out;
}

void BMessage::PrintToStream() const
{
	BString text = ToString();
	fwrite(text.String(), 1, (size_t)text.Length(), stdout);
	fflush(stdout);
}
