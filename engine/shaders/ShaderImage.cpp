#include "shaders/ShaderImage.h"

#include "project/FileImage.h"

ShaderImage::ShaderImage() = default;
ShaderImage::ShaderImage(const ShaderImage& other) = default;
ShaderImage::ShaderImage(ShaderImage&& other) noexcept = default;
ShaderImage& ShaderImage::operator=(const ShaderImage& other) = default;
ShaderImage& ShaderImage::operator=(ShaderImage&& other) noexcept = default;
ShaderImage::~ShaderImage() = default;
