// Flattening and unflattening: a settings-sized message (one rect) and a
// message of 1,000 fields, into a buffer and through a stream.
#include <Message.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

BMessage Settings()
{
	BMessage message('sett');
	message.AddRect("winframe", BRect(100, 100, 500, 400));
	return message;
}

// Cycles through four field types by i % 4, giving 250 of each under unique names: field0 is an
// int32, field1 a string, field2 a rect, field3 a bool, field4 an int32 again.
BMessage ThousandFields()
{
	BMessage message('many');
	for (int32 i = 0; i < 1000; i++) {
		std::string name = "field" + std::to_string(i);
		switch (i % 4) {
			case 0:
				message.AddInt32(name.c_str(), i);
				break;
			case 1:
				message.AddString(name.c_str(), "application/x-vnd.Be.URL.http");
				break;
			case 2:
				message.AddRect(name.c_str(), BRect(0, 0, (float)i, (float)i));
				break;
			default:
				message.AddBool(name.c_str(), true);
				break;
		}
	}
	return message;
}

// Turns the benchmark argument into a message: 0 is the settings one, any other value the large
// one. Label() makes the same split.
BMessage Build(int64 which)
{
	return which == 0 ? Settings() : ThousandFields();
}

void Label(benchmark::State& state)
{
	state.SetLabel(state.range(0) == 0 ? "settings" : "1000 fields");
}

void BM_Flatten(benchmark::State& state)
{
	BMessage message = Build(state.range(0));
	std::vector<char> buffer((size_t)message.FlattenedSize());
	for (auto _ : state) {
		// Measured again in each pass, so the reported time covers sizing the message as well as
		// writing it.
		ssize_t size = message.FlattenedSize();
		benchmark::DoNotOptimize(message.Flatten(buffer.data(), size));
		// Makes the compiler treat the buffer's bytes as read, so it cannot drop the writes to
		// them.
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed((int64)state.iterations() * (int64)buffer.size());
	Label(state);
}
BENCHMARK(BM_Flatten)->Arg(0)->Arg(1);

void BM_Unflatten(benchmark::State& state)
{
	BMessage message = Build(state.range(0));
	std::vector<char> buffer((size_t)message.FlattenedSize());
	message.Flatten(buffer.data(), (ssize_t)buffer.size());
	for (auto _ : state) {
		// A fresh message per pass, so its construction and destruction are timed too.
		BMessage read;
		benchmark::DoNotOptimize(read.Unflatten(buffer.data(), (ssize_t)buffer.size()));
	}
	state.SetBytesProcessed((int64)state.iterations() * (int64)buffer.size());
	Label(state);
}
BENCHMARK(BM_Unflatten)->Arg(0)->Arg(1);

void BM_UnflattenFromStream(benchmark::State& state)
{
	BMessage message = Build(state.range(0));
	BMallocIO stream;
	message.Flatten(&stream);
	for (auto _ : state) {
		// Flatten() and each Unflatten() leave the position at the end of the data, so every pass
		// has to rewind before it reads.
		stream.Seek(0, SEEK_SET);
		BMessage read;
		benchmark::DoNotOptimize(read.Unflatten(&stream));
	}
	state.SetBytesProcessed((int64)state.iterations() * (int64)stream.BufferLength());
	Label(state);
}
BENCHMARK(BM_UnflattenFromStream)->Arg(0)->Arg(1);

void BM_FindInThousandFields(benchmark::State& state)
{
	BMessage message = ThousandFields();
	int32 value = 0;
	// 996 % 4 is 0, so field996 is an int32, and the last one added: only three fields follow it.
	for (auto _ : state)
		benchmark::DoNotOptimize(message.FindInt32("field996", &value));
}
BENCHMARK(BM_FindInThousandFields);

}	// namespace

BENCHMARK_MAIN();
