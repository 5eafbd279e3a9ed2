// The parameter records of the platform channel: flat (name, value) pairs and
// the parameter tree. A tree node with children and an empty value is an
// object; several nodes of one name are a list. All texts are CP1252.
#pragma once
#include <string>
#include <utility>
#include <vector>

// One flat parameter or answer pair: (name, value).
using SCustomParam = std::pair<std::string, std::string>;
using CCustomParamList = std::vector<SCustomParam>;

struct SComplexCustomParam {
  std::string m_Name;
  std::string m_Value;
  std::vector<SComplexCustomParam> m_Children;

  SComplexCustomParam() = default;
  SComplexCustomParam(std::string name, std::string value, std::vector<SComplexCustomParam> children = {})
      : m_Name(std::move(name)), m_Value(std::move(value)), m_Children(std::move(children)) {}
  bool operator==(const SComplexCustomParam&) const = default;
};
using CComplexCustomParamList = std::vector<SComplexCustomParam>;
