// A client with functions of its own whose names the library uses inside itself: the client's
// functions are in its dynamic symbol table (this binary is linked to export them, as a client
// built with -rdynamic or a plug-in host does), and the library must go on calling its own.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>

#include "api/zizuza.h"

// The client's own test of a number: it answers "not finite" for every value, so a library that
// called it would drop its own computed pin values, and it counts its calls.
std::atomic<int> clientFiniteTests{0};

bool isFiniteValue(float)
{
    ++clientFiniteTests;
    return false;
}

bool isFiniteValue(const Zizuza::Vec3<float>&)
{
    ++clientFiniteTests;
    return false;
}

namespace apiClientSymbolsTest
{
using namespace Zizuza;

TEST(ApiClientSymbolsTest, TheLibraryCallsItsOwnFunctionsNotTheClientsOfTheSameName)
{
    // The client's function is what the process's global lookup finds: an interposable library
    // function of the same name would be bound to it.
    using FloatTest = bool (*)(float);
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "_Z13isFiniteValuef"), reinterpret_cast<void*>(FloatTest(&isFiniteValue)));

    const char* error = nullptr;
    ASSERT_TRUE(apiMode_Shared_start("api client symbols test", true, &error)) << error;
    ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
    ApiNode* target = ApiNode::create(NT_RENDERTARGET, *scene, true);
    ASSERT_NE(target, nullptr);
    ApiNode* camera = target->inputNode(P_CAMERA);
    ASSERT_NE(camera, nullptr);
    // The thin-lens camera derives its scale from the field of view and the view distance, and
    // writes it only when the library's own test finds it finite.
    camera->setPinValue(P_POSITION, Vec3<float>{0.0f, 0.0f, 4.0f}, true);
    camera->setPinValue(P_TARGET, Vec3<float>{0.0f, 0.0f, 0.0f}, true);
    camera->setPinValue(P_FOV, 60.0f, true);
    const float expectedScale = 2.0f * std::tan(30.0f * 3.14159265f / 180.0f) * 4.0f;
    EXPECT_NEAR(camera->getPinFloat(P_SCALE), expectedScale, 1e-3f);
    EXPECT_EQ(clientFiniteTests.load(), 0) << "the library called the client's isFiniteValue";
    apiMode_Shared_exit();
}
} // namespace apiClientSymbolsTest
