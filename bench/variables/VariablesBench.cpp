// Speed of the evaluator on a typical condition and of a lookup in a populated store.
#include "VARIABLES/CKelVariables.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A store the size of a middling game's: a few hundred variables besides the ones used.
void Populate(velmora::CKelVariables& store)
{
    // Gives f.flag0 to f.flag499 their own index as value; the lookup benchmarks rely on f.flag123
    // being among them.
    for (int i = 0; i < 500; ++i)
        store.SetInt("f.flag" + std::to_string(i), i);
    store.SetInt("f.a", 5);
    store.SetString("f.b", "x");
}

void EvaluateCondition(benchmark::State& state)
{
    velmora::CKelVariables store;
    Populate(store);
    // With f.a at 5 the left side is 6 > 3, which is true, so the result still hangs on the string
    // comparison.
    const std::string condition = "f.a + 1 > 3 && f.b == 'x'";
    for (auto _ : state) {
        bool holds = store.IsTrue(condition);
        benchmark::DoNotOptimize(holds);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EvaluateCondition);

void DereferenceSum(benchmark::State& state)
{
    velmora::CKelVariables store;
    Populate(store);
    // The sum is 6, but it is handed back as a string, so producing that text is part of the
    // measured time.
    const std::string expression = "f.a + 1";
    for (auto _ : state) {
        std::string text = store.Dereference(expression);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DereferenceSum);

void LookupVariable(benchmark::State& state)
{
    velmora::CKelVariables store;
    Populate(store);
    // A view of a literal, so the caller builds no std::string inside the loop.
    const std::string_view name = "f.flag123";
    for (auto _ : state) {
        const velmora::CVariant* value = store.Find(name);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LookupVariable);

void LookupVariableInScope(benchmark::State& state)
{
    velmora::CKelVariables store;
    Populate(store);
    // Pushed after Populate, so the flags lie outside this scope, which is given only param.
    store.PushScope();
    store.InnermostScope()->SetString("param", "1");
    for (auto _ : state) {
        // GetInt yields a number where LookupVariable takes a pointer from Find, so the two
        // timings differ by more than the open scope.
        int32_t value = store.GetInt("f.flag123");
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LookupVariableInScope);

}  // namespace
