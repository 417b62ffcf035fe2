// sample_app: an executable that only carries resources (SampleApp.rdef),
// for the tests that register an application from its resources.
int main()
{
	return 0;
}
