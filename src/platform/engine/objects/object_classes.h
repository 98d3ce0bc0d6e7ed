#pragma once
// The objects room's part of the class table (class_description.h): Object's scene-keeping
// DontDestroyOnLoad, GameObject, Component, Transform and the static Time.
namespace engine {

class ClassTable;

void DescribeObjectClasses(ClassTable& table);

}  // namespace engine
