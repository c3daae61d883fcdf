// The source of the target that makes the layers' precompiled header (app/CMakeLists.txt).
