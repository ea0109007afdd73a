/*
 * Generates the service description from the operation catalogue, so an operation added there
 * appears here too. One loop over the catalogue fills four strings side by side: schema types,
 * messages, port operations and binding operations. They are then joined in the order WSDL 1.1
 * lays down, with the service address last. The parts refer to each other by names built from the
 * operation's name, so a suffix changed in one place must change in the others.
 */
#include "soap/WsdlDocument.h"

#include "ops/OperationCatalog.h"
#include "soap/XmlEscape.h"

namespace trailmark {

std::string WsdlDocument::build(const std::string& serviceNamespace, const std::string& endpointUrl) {
    // Escaped once here, because it is only ever placed inside attribute values.
    const std::string ns = xmlEscapeAttribute(serviceNamespace);
    std::string types, messages, portOperations, bindingOperations;
    for (const auto& op : OperationCatalog::all()) {
        types += "<s:element name=\"" + op.name + "\"><s:complexType><s:sequence>";
        for (const auto& field : op.fields) {
            // An optional field gets minOccurs 0, a required one 1; every field is typed as a
            // string.
            types += "<s:element name=\"" + field.name + "\" type=\"s:string\" minOccurs=\"" +
                     (field.optional ? "0" : "1") + "\" maxOccurs=\"1\"/>";
        }
        types += "</s:sequence></s:complexType></s:element>";
        // The Response and Result suffixes are those SoapResponse::result writes, so generated
        // clients find the answer under these names.
        types += "<s:element name=\"" + op.name +
                 "Response\"><s:complexType><s:sequence>"
                 "<s:element name=\"" +
                 op.name + "Result\" type=\"s:string\" minOccurs=\"0\" maxOccurs=\"1\"/>";
        // Extra answer elements follow the result, where SoapResponse::result puts its trailer,
        // and each may be absent.
        for (const auto& field : op.answerFields)
            types += "<s:element name=\"" + field + "\" type=\"s:string\" minOccurs=\"0\" maxOccurs=\"1\"/>";
        types += "</s:sequence></s:complexType></s:element>";
        messages += "<wsdl:message name=\"" + op.name +
                    "SoapIn\"><wsdl:part name=\"parameters\" element=\"tns:" + op.name + "\"/></wsdl:message>";
        messages += "<wsdl:message name=\"" + op.name +
                    "SoapOut\"><wsdl:part name=\"parameters\" element=\"tns:" + op.name + "Response\"/></wsdl:message>";
        portOperations += "<wsdl:operation name=\"" + op.name + "\"><wsdl:documentation>" + xmlEscapeText(op.summary) +
                          "</wsdl:documentation><wsdl:input message=\"tns:" + op.name +
                          "SoapIn\"/><wsdl:output message=\"tns:" + op.name + "SoapOut\"/></wsdl:operation>";
        // The action is the namespace followed directly by the operation name; no separator is
        // added, so any slash between them has to end the namespace.
        bindingOperations += "<wsdl:operation name=\"" + op.name + "\"><soap:operation soapAction=\"" + ns + op.name +
                             "\" style=\"document\"/><wsdl:input><soap:body use=\"literal\"/></wsdl:input>"
                             "<wsdl:output><soap:body use=\"literal\"/></wsdl:output></wsdl:operation>";
    }
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    out += "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:s=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:tns=\"" +
           ns + "\" targetNamespace=\"" + ns + "\">";
    // Qualified form puts the child elements in the service namespace as well, which matches the
    // default xmlns on the response element.
    out += "<wsdl:types><s:schema elementFormDefault=\"qualified\" targetNamespace=\"" + ns + "\">" + types +
           "</s:schema></wsdl:types>";
    out += messages;
    out += "<wsdl:portType name=\"TrailmarkServiceSoap\">" + portOperations + "</wsdl:portType>";
    out += "<wsdl:binding name=\"TrailmarkServiceSoap\" type=\"tns:TrailmarkServiceSoap\">"
           "<soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\"/>" +
           bindingOperations + "</wsdl:binding>";
    out += "<wsdl:service name=\"TrailmarkService\"><wsdl:port name=\"TrailmarkServiceSoap\" "
           "binding=\"tns:TrailmarkServiceSoap\"><soap:address location=\"" +
           xmlEscapeAttribute(endpointUrl) + "\"/></wsdl:port></wsdl:service>";
    out += "</wsdl:definitions>";
    return out;
}

} // namespace trailmark
